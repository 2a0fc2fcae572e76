#pragma once
// Starting and stopping our programs in tests: temporary folders, free loopback ports, processes
// with their output in a file, waiting for readiness, and the usual servidor/agente set-ups.
// Header-only; every end-to-end test folder may include it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "argv.hpp"
#include "base/hex.hpp"
#include "esperar.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tls.hpp"
#include "seguranca/seguranca.hpp"

extern char** environ;

namespace testes {

using namespace std::chrono_literals;

// A folder under /tmp removed with everything in it at the end.
class PastaTemp {
 public:
  PastaTemp() {
    std::string modelo = (std::filesystem::temp_directory_path() / "tq-XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
    caminho_ = modelo;
  }
  ~PastaTemp() {
    std::error_code e;
    std::filesystem::remove_all(caminho_, e);
  }
  PastaTemp(const PastaTemp&) = delete;
  PastaTemp& operator=(const PastaTemp&) = delete;
  const std::string& caminho() const { return caminho_; }
  std::string operator/(const std::string& nome) const { return caminho_ + "/" + nome; }

 private:
  std::string caminho_;
};

inline std::string lerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void gravarArquivo(const std::string& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << conteudo;
}

// Does `acao` again every `intervalo` until `condicao` holds or `limite` passes: for input to a
// window, which is lost when sent before the window is shown and has the focus.
inline bool repetirAte(const std::function<void()>& acao, const std::function<bool()>& condicao,
                       std::chrono::milliseconds limite = 60s, std::chrono::milliseconds intervalo = 2s) {
  auto fim = std::chrono::steady_clock::now() + limite;
  do {
    acao();
    if (esperarAte(condicao, intervalo)) return true;
  } while (std::chrono::steady_clock::now() < fim);
  return false;
}

// A port free for TCP on 127.0.0.1 and for UDP on every address at the moment of asking.
inline std::uint16_t portaLivre() {
  for (int tentativa = 0; tentativa < 50; ++tentativa) {
    int t = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(t, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      ::close(t);
      continue;
    }
    int u = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int zero = 0;
    ::setsockopt(u, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    sockaddr_in6 b{};
    b.sin6_family = AF_INET6;
    b.sin6_port = a.sin_port;
    bool livre = ::bind(u, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0;
    ::close(u);
    ::close(t);
    if (livre) return ntohs(a.sin_port);
  }
  throw std::runtime_error("sem porta livre");
}

// A child process started with an argument vector (never a shell), its standard output and
// error appended to one file. The destructor kills it if it still runs.
class Processo {
 public:
  Processo() = default;
  Processo(const std::string& programa, const std::vector<std::string>& argumentos,
           const std::map<std::string, std::string>& ambiente, const std::string& saida) {
    std::vector<std::string> args{programa};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    auto argv = vetorC(args);

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      auto p = s.find('=');
      if (p != std::string::npos) env[s.substr(0, p)] = s.substr(p + 1);
    }
    for (const auto& [k, v] : ambiente) env[k] = v;
    std::vector<std::string> envTexto;
    for (const auto& [k, v] : env) envTexto.push_back(k + "=" + v);
    auto envp = vetorC(envTexto);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    // Tests run with signals in their default state whatever the test runner did.
    posix_spawnattr_t atrib;
    posix_spawnattr_init(&atrib);
    sigset_t vazio, todos;
    sigemptyset(&vazio);
    sigfillset(&todos);
    posix_spawnattr_setsigmask(&atrib, &vazio);
    posix_spawnattr_setsigdefault(&atrib, &todos);
    posix_spawnattr_setflags(&atrib, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int rc = ::posix_spawn(&pid_, programa.c_str(), &acoes, &atrib, argv.data(), envp.data());
    posix_spawnattr_destroy(&atrib);
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0) throw std::runtime_error("posix_spawn " + programa + " falhou");
  }
  Processo(Processo&& o) noexcept : pid_(std::exchange(o.pid_, -1)), status_(o.status_) {}
  Processo& operator=(Processo&& o) noexcept {
    if (this != &o) {
      matar();
      pid_ = std::exchange(o.pid_, -1);
      status_ = o.status_;
    }
    return *this;
  }
  ~Processo() { matar(); }

  pid_t pid() const { return pid_; }
  bool vivo() {
    if (pid_ <= 0) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = st;
      pid_ = -1;
      return false;
    }
    return true;
  }
  // The exit code once it ends within `limite`; 128 + signal when a signal ended it; -1 on timeout.
  int esperar(std::chrono::milliseconds limite = 30s) {
    if (!esperarAte([this] { return !vivo(); }, limite)) return -1;
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
  }
  // SIGTERM and the exit code (see esperar); a process that does not end in time is killed.
  int parar(std::chrono::milliseconds limite = 30s) {
    if (pid_ <= 0) return esperar(0ms);
    ::kill(pid_, SIGTERM);
    int r = esperar(limite);
    if (r == -1) matar();
    return r;
  }
  void sinal(int s) {
    if (pid_ > 0) ::kill(pid_, s);
  }

 private:
  void matar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int status_ = 0;
};

// servidor on a free loopback port with its own data folder (or a given one, to test restarts).
class ServidorTeste {
 public:
  explicit ServidorTeste(std::vector<std::string> extra = {}, std::string dados = "")
      : dados_(dados.empty() ? pasta_ / "dados" : dados) {
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
      porta_ = portaLivre();
      std::vector<std::string> args{"-host", "127.0.0.1", "-porta", std::to_string(porta_), "-dados", dados_};
      args.insert(args.end(), extra.begin(), extra.end());
      gravarArquivo(log(), "");
      p_ = Processo(BINARIO_SERVIDOR, args, {}, log());
      if (esperarAte([this] { return lerArquivo(log()).find("ouvindo em") != std::string::npos || !p_.vivo(); }))
        if (p_.vivo()) return;
      p_.parar();  // the port was taken meanwhile: try another
    }
    throw std::runtime_error("servidor não ficou pronto:\n" + lerArquivo(log()));
  }
  std::string endereco() const { return "127.0.0.1:" + std::to_string(porta_); }
  std::uint16_t porta() const { return porta_; }
  std::string log() const { return pasta_ / "servidor.log"; }
  std::string textoLog() const { return lerArquivo(log()); }
  const std::string& dados() const { return dados_; }
  // The pin of its certificate, as a viewer learns it.
  std::string impressao() const {
    auto der = rede::derDoCertificado(lerArquivo(dados_ + "/certificado.pem"));
    if (!der) throw std::runtime_error("certificado do servidor ilegível: " + der.error().texto);
    return seguranca::Impressao(*der);
  }
  std::string pasta() const { return pasta_.caminho(); }
  Processo& processo() { return p_; }
  int parar() { return p_.parar(); }

 private:
  PastaTemp pasta_;
  std::string dados_;
  std::uint16_t porta_ = 0;
  Processo p_;
};

// The agent these tests start: this build's, or the program AGENTE_SOB_TESTE names. The Windows
// build runs session tests against agente.exe under Wine that way, through a launcher that gives
// it the test's folders (scripts/windows/testar.sh).
inline std::string agenteSobTeste() {
  const char* p = std::getenv("AGENTE_SOB_TESTE");
  return p && *p ? p : BINARIO_AGENTE;
}

// A control connection that says what our agent says: the ID `id`, a key of its own, the computer
// `maquina` (and the link's `segredo`, when given). The server counts the ID as connected for as
// long as it stays open; nothing answers its sessions.
inline base::Resultado<std::unique_ptr<rede::FluxoTLS>> conexaoDeAgente(const std::string& servidor,
                                                                        const std::string& id,
                                                                        const std::string& maquina,
                                                                        const std::string& segredo = "") {
  using namespace std::chrono_literals;
  auto f = rede::discarTLS(servidor, seguranca::ConfigCliente("", nullptr), 10s);
  if (!f) return base::falha(f.error());
  (*f)->definirPrazo(rede::Relogio::now() + 30s);
  const auto chave = seguranca::Desafio();
  nlohmann::json ola = {
      {"id", id}, {"chave", base::hex(base::Visao(chave.data(), chave.size()))}, {"maquina", maquina}};
  if (!segredo.empty()) ola["segredo"] = segredo;
  if (auto r = protocolo::Escrever(**f, protocolo::TipoOlaAgente, base::visao(ola.dump())); !r)
    return base::falha(r.error());
  if (auto r = protocolo::esperar(**f, protocolo::TipoOK); !r) return base::falha(r.error());
  (*f)->definirPrazo(rede::semPrazo);
  return std::move(*f);
}

// agente with its own configuration folder (XDG_CONFIG_HOME), connected to `servidor`, with its
// input log in the folder. `jsonInicial` is written as agente.json before it starts.
class AgenteTeste {
 public:
  explicit AgenteTeste(const std::string& servidor, std::vector<std::string> extra = {},
                       const std::string& jsonInicial = "", bool esperarConexao = true) {
    if (!jsonInicial.empty()) {
      std::filesystem::create_directories(pasta_ / "TavelQuimora");
      std::filesystem::permissions(pasta_ / "TavelQuimora", std::filesystem::perms::owner_all);
      gravarArquivo(caminhoConfig(), jsonInicial);
    }
    std::vector<std::string> args{"-servidor", servidor, "-registro", registro()};
    args.insert(args.end(), extra.begin(), extra.end());
    p_ = Processo(agenteSobTeste(), args, ambiente(), log());
    bool pronto = esperarAte([&] {
      std::string l = lerArquivo(log());
      return (esperarConexao ? l.find("conectado ao servidor") != std::string::npos
                             : l.find("iniciado") != std::string::npos) ||
             !p_.vivo();
    });
    if (!pronto || !p_.vivo()) throw std::runtime_error("agente não ficou pronto:\n" + lerArquivo(log()));
    auto j = config();
    id_ = j.value("id", "");
    senha_ = j.value("senha", "");
  }
  // The environment that points an agent at this folder.
  std::map<std::string, std::string> ambiente() const { return {{"XDG_CONFIG_HOME", pasta_.caminho()}}; }
  std::string caminhoConfig() const { return pasta_ / "TavelQuimora/agente.json"; }
  nlohmann::json config() const {
    auto j = nlohmann::json::parse(lerArquivo(caminhoConfig()), nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
  }
  // Read-modify-write of agente.json, as the panel does when it links the computer.
  void alterarConfig(const std::function<void(nlohmann::json&)>& f) const {
    auto j = config();
    f(j);
    gravarArquivo(caminhoConfig(), j.dump(2));
  }
  std::string registro() const { return pasta_ / "entrada.jsonl"; }
  // Every line of the input log, parsed.
  std::vector<nlohmann::json> entradas() const {
    std::vector<nlohmann::json> v;
    std::istringstream s(lerArquivo(registro()));
    for (std::string l; std::getline(s, l);)
      if (auto j = nlohmann::json::parse(l, nullptr, false); !j.is_discarded()) v.push_back(j);
    return v;
  }
  std::string log() const { return pasta_ / "agente.log"; }
  std::string textoLog() const { return lerArquivo(log()); }
  const std::string& id() const { return id_; }
  const std::string& senha() const { return senha_; }
  std::string pasta() const { return pasta_.caminho(); }
  Processo& processo() { return p_; }
  int parar() { return p_.parar(); }

 private:
  PastaTemp pasta_;
  Processo p_;
  std::string id_, senha_;
};

}  // namespace testes

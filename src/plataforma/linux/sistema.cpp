#include "plataforma/sistema.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <optional>

#include "base/descritor.hpp"
#include "base/errno.hpp"

extern char** environ;

namespace plataforma {
namespace {

std::string nomeDe(const std::string& variavel) { return variavel.substr(0, variavel.find('=')); }

// This environment with `extra` laid over it.
std::vector<std::string> ambienteCom(const std::vector<std::string>& extra) {
  std::vector<std::string> r;
  for (char** e = environ; e && *e; ++e) {
    std::string v = *e;
    bool substituida = false;
    for (const auto& x : extra)
      if (nomeDe(x) == nomeDe(v)) substituida = true;
    if (!substituida) r.push_back(std::move(v));
  }
  r.insert(r.end(), extra.begin(), extra.end());
  return r;
}

std::vector<char*> vetor(std::vector<std::string>& textos) {
  std::vector<char*> v;
  for (auto& t : textos) v.push_back(t.data());
  v.push_back(nullptr);
  return v;
}

struct Acoes {
  posix_spawn_file_actions_t a;
  Acoes() { posix_spawn_file_actions_init(&a); }
  ~Acoes() { posix_spawn_file_actions_destroy(&a); }
  Acoes(const Acoes&) = delete;
  Acoes& operator=(const Acoes&) = delete;
};

base::Resultado<int> iniciar(const std::vector<std::string>& argumentos, const std::vector<std::string>& extra,
                             const Acoes* acoes) {
  if (argumentos.empty()) return base::falha("exec: no command");
  std::vector<std::string> args = argumentos;
  std::vector<std::string> amb = ambienteCom(extra);
  auto argv = vetor(args);
  auto envp = vetor(amb);
  pid_t pid = -1;
  int r = posix_spawnp(&pid, argv[0], acoes ? &acoes->a : nullptr, nullptr, argv.data(), envp.data());
  if (r != 0) return base::falha("exec: \"" + argumentos[0] + "\": " + base::textoErrno(r));
  return static_cast<int>(pid);
}

[[nodiscard]] base::Resultado<int> aguardar(int pid) {
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return base::falha(std::string("wait: ") + base::textoErrno(errno));
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

// The program a name without a slash means, found in PATH as posix_spawnp would find it: the
// first file of that name there that may be executed.
std::optional<std::string> acharNoPath(const std::string& nome) {
  if (nome.find('/') != std::string::npos) return nome;
  const char* variavel = std::getenv("PATH");
  const std::string pastas = variavel && *variavel ? variavel : "/bin:/usr/bin";
  for (std::size_t inicio = 0;;) {
    const std::size_t fim = pastas.find(':', inicio);
    std::string pasta = pastas.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (pasta.empty()) pasta = ".";  // an empty entry is the current folder
    const std::string candidato = pasta + "/" + nome;
    struct stat st {};
    if (::stat(candidato.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidato.c_str(), X_OK) == 0)
      return candidato;
    if (fim == std::string::npos) return std::nullopt;
    inicio = fim + 1;
  }
}

}  // namespace

base::Resultado<std::string> caminhoExecutavel() {
  char caminho[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", caminho, sizeof caminho - 1);
  if (n < 0) return base::falha(std::string("readlink /proc/self/exe: ") + base::textoErrno(errno));
  return std::string(caminho, static_cast<std::size_t>(n));
}

std::string nomeComputador() {
  char nome[HOST_NAME_MAX + 1] = {};
  if (::gethostname(nome, sizeof nome - 1) != 0) return {};
  return nome;
}

base::Vazio abrirPagina(const std::string& url) {
  const std::string programa = "xdg-open";
  auto caminho = acharNoPath(programa);
  if (!caminho) return base::falha("exec: \"" + programa + "\": " + base::textoErrno(ENOENT));
  std::vector<std::string> args{programa, url};
  std::vector<std::string> amb = ambienteCom({});
  auto argv = vetor(args);
  auto envp = vetor(amb);
  // Where the opener tells why it could not start; closed by a successful exec.
  int cano[2];
  if (::pipe2(cano, O_CLOEXEC) != 0) return base::falha(std::string("pipe: ") + base::textoErrno(errno));
  base::Descritor leitura(cano[0]), escrita(cano[1]);

  // The opener may run as long as the browser it starts, so nobody waits for it; and a child
  // nobody waits for stays a zombie. So it is started by a go-between that ends at once: the
  // opener is then never this process's child, and the system reaps it whenever it ends.
  // _Fork runs no fork handlers, and in the children only calls safe in a signal handler follow:
  // the other threads' locks were copied in whatever state they were.
  const pid_t meio = ::_Fork();
  if (meio < 0) return base::falha(std::string("fork: ") + base::textoErrno(errno));
  if (meio == 0) {
    const pid_t abridor = ::_Fork();
    if (abridor == 0) ::execve(caminho->c_str(), argv.data(), envp.data());
    if (abridor <= 0) {
      const int codigo = errno;
      [[maybe_unused]] auto n = ::write(escrita.get(), &codigo, sizeof codigo);
    }
    ::_exit(abridor == 0 ? 127 : 0);
  }
  escrita.fechar();
  const auto fim = aguardar(meio);
  int codigo = 0;
  ssize_t n;
  while ((n = ::read(leitura.get(), &codigo, sizeof codigo)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof codigo))
    return base::falha("exec: \"" + programa + "\": " + base::textoErrno(codigo));
  if (!fim) return base::falha(fim.error());
  return {};
}

Programa& Programa::operator=(Programa&& o) noexcept {
  if (this != &o) {
    if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);
    pid_ = o.pid_;
    o.pid_ = -1;
  }
  return *this;
}

Programa::~Programa() {
  if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);
}

base::Resultado<int> Programa::esperar() {
  if (pid_ <= 0) return base::falha("wait: no child");
  auto r = aguardar(pid_);
  pid_ = -1;
  return r;
}

base::Resultado<Programa> iniciarPrograma(const std::vector<std::string>& argumentos,
                                          const std::vector<std::string>& ambienteExtra) {
  auto pid = iniciar(argumentos, ambienteExtra, nullptr);
  if (!pid) return base::falha(pid.error());
  return Programa(*pid);
}

base::Resultado<SaidaPrograma> executarPrograma(const std::vector<std::string>& argumentos,
                                                const std::vector<std::string>& ambienteExtra) {
  int cano[2];
  if (::pipe2(cano, O_CLOEXEC) != 0) return base::falha(std::string("pipe: ") + base::textoErrno(errno));
  base::Descritor leitura(cano[0]), escrita(cano[1]);
  Acoes acoes;
  posix_spawn_file_actions_adddup2(&acoes.a, escrita.get(), 1);
  posix_spawn_file_actions_adddup2(&acoes.a, escrita.get(), 2);
  auto pid = iniciar(argumentos, ambienteExtra, &acoes);
  // Our copy of the writing end goes at once, so that the read below ends when the child's do.
  escrita.fechar();
  if (!pid) return base::falha(pid.error());
  SaidaPrograma s;
  char bloco[4096];
  for (;;) {
    ssize_t n = ::read(leitura.get(), bloco, sizeof bloco);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.texto.append(bloco, static_cast<std::size_t>(n));
  }
  leitura.fechar();
  auto st = aguardar(*pid);
  if (!st) return base::falha(st.error());
  s.status = *st;
  return s;
}

}  // namespace plataforma

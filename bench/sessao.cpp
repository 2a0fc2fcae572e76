// Session set-up cost: time from starting `visualizador -teste` to its first frame, against our
// own servidor and agente on loopback, next to the key derivation alone, in the same run.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "../testes/comum/processos.hpp"
#include "protocolo/mensagens.hpp"
#include "protocolo/quadro.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace {

using Relogio = std::chrono::steady_clock;
using ms = std::chrono::duration<double, std::milli>;

// Milliseconds from spawn to the "primeiro quadro" log line; negative on failure.
double primeiroQuadro(const std::string& servidor, const std::string& id, const std::string& senha,
                      const std::string& pasta, bool semDireto) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> args{BINARIO_VISUALIZADOR, "-servidor", servidor, "-id", id, "-teste", pasta + "/q.png"};
  if (semDireto) args.push_back("-sem-direto");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envTexto{"HOME=" + pasta, "XDG_CONFIG_HOME=" + pasta + "/config",
                                    "XDG_DATA_HOME=" + pasta + "/dados", "TAVELQUIMORA_SENHA=" + senha};
  std::vector<char*> envp;
  for (auto& e : envTexto) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, tubo[1], 2);
  pid_t pid;
  const auto inicio = Relogio::now();
  int rc = ::posix_spawn(&pid, BINARIO_VISUALIZADOR, &acoes, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  ::close(tubo[1]);
  if (rc != 0) return -1;
  std::string lido;
  double quando = -1;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(tubo[0], buf, sizeof buf);
    if (n <= 0) break;
    lido.append(buf, static_cast<std::size_t>(n));
    if (quando < 0 && lido.find("primeiro quadro:") != std::string::npos) quando = ms(Relogio::now() - inicio).count();
  }
  ::close(tubo[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (quando < 0) std::fprintf(stderr, "falhou:\n%s\n", lido.c_str());
  return quando;
}

// Milliseconds from calling abrir in this process to the first frame read; negative on failure.
double abrirAtePrimeiroQuadro(const std::string& servidor, const std::string& id, const std::string& senha) {
  const auto inicio = Relogio::now();
  auto c = visualizador::abrir(servidor, id, [senha, id] { return seguranca::Chave(senha, id); },
                               protocolo::ModoSenhaComputador);
  if (!c) {
    std::fprintf(stderr, "falhou: %s\n", c.error().texto.c_str());
    return -1;
  }
  for (;;) {
    auto m = protocolo::Ler(*(*c)->c);
    if (!m) return -1;
    if (m->tipo == protocolo::TipoQuadro) return ms(Relogio::now() - inicio).count();
  }
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr int rodadas = 7;
  testes::ServidorTeste servidor;
  testes::AgenteTeste agente(servidor.endereco(), {"-largura", "1280", "-altura", "720", "-qps", "30"});

  std::vector<double> derivacao;
  for (int i = 0; i < rodadas; ++i) {
    auto t = Relogio::now();
    auto k = seguranca::Chave(agente.senha(), agente.id());
    derivacao.push_back(ms(Relogio::now() - t).count());
    (void)k;
  }
  std::printf("derivação da chave (200000 iterações): mediana %.1f ms\n", mediana(derivacao));
  for (bool semDireto : {true, false}) {
    std::vector<double> tempos;
    for (int i = 0; i < rodadas; ++i) {
      testes::PastaTemp pasta;
      double t = primeiroQuadro(servidor.endereco(), agente.id(), agente.senha(), pasta.caminho(), semDireto);
      if (t >= 0) tempos.push_back(t);
    }
    double m = mediana(tempos);
    std::printf("primeiro quadro (%s, do início do processo): mediana %.1f ms em %zu rodadas; %.2f × a derivação\n",
                semDireto ? "pelo servidor" : "caminho direto", m, tempos.size(), m / mediana(derivacao));
  }
  // The same inside one process: no process start-up, only the session's own steps.
  testes::PastaTemp casa;
  ::setenv("HOME", casa.caminho().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (casa / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (casa / "dados").c_str(), 1);
  for (bool semDireto : {true, false}) {
    visualizador::semDireto = semDireto;
    std::vector<double> tempos;
    for (int i = 0; i < rodadas; ++i)
      if (double t = abrirAtePrimeiroQuadro(servidor.endereco(), agente.id(), agente.senha()); t >= 0)
        tempos.push_back(t);
    double m = mediana(tempos);
    std::printf("primeiro quadro (%s, de abrir, sem o início do processo): mediana %.1f ms; %.2f × a derivação\n",
                semDireto ? "pelo servidor" : "caminho direto", m, m / mediana(derivacao));
  }
  visualizador::aguardarDerivacoes();
  return 0;
}

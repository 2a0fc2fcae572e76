// Session set-up cost: time from starting `visualizador -teste` to its first frame, against our
// own servidor and agente on loopback, next to the key derivation alone, in the same run.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <spawn.h>
#include <sys/wait.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <cstdio>

#include "../testes/comum/processos.hpp"
#include "protocolo/mensagens.hpp"
#include "protocolo/quadro.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace {

using Relogio = std::chrono::steady_clock;
using ms = std::chrono::duration<double, std::milli>;

// Times of one -teste run, in milliseconds from spawn: the PNG file created (the first frame is
// in and decoded; its encoding follows) and the "primeiro quadro" log line (the file written).
// Negative on failure.
struct Tempos {
  double decodificado = -1, registrado = -1;
};

Tempos primeiroQuadro(const std::string& servidor, const std::string& id, const std::string& senha,
                      const std::string& pasta, bool semDireto) {
  Tempos t;
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return t;
  int vigia = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (vigia < 0 || ::inotify_add_watch(vigia, pasta.c_str(), IN_CREATE) < 0) {
    ::close(tubo[0]);
    ::close(tubo[1]);
    if (vigia >= 0) ::close(vigia);
    return t;
  }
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
  if (rc != 0) {
    ::close(tubo[0]);
    ::close(vigia);
    return t;
  }
  std::string lido;
  char buf[4096];
  bool aberto = true;
  while (aberto) {
    pollfd pf[2] = {{tubo[0], POLLIN, 0}, {vigia, POLLIN, 0}};
    if (::poll(pf, 2, -1) < 0) break;
    if (pf[1].revents & POLLIN) {
      alignas(inotify_event) char ev[4096];
      ssize_t n = ::read(vigia, ev, sizeof ev);
      for (ssize_t i = 0; i < n;) {
        auto* e = reinterpret_cast<inotify_event*>(ev + i);
        if (t.decodificado < 0 && e->len > 0 && std::string(e->name) == "q.png")
          t.decodificado = ms(Relogio::now() - inicio).count();
        i += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    if (pf[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = ::read(tubo[0], buf, sizeof buf);
      if (n <= 0) {
        aberto = false;
      } else {
        lido.append(buf, static_cast<std::size_t>(n));
        if (t.registrado < 0 && lido.find("primeiro quadro:") != std::string::npos)
          t.registrado = ms(Relogio::now() - inicio).count();
      }
    }
  }
  ::close(tubo[0]);
  ::close(vigia);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (t.registrado < 0) std::fprintf(stderr, "falhou:\n%s\n", lido.c_str());
  return t;
}

// The derivation alone, on a thread of its own as the viewer runs it; `cpu` pins that thread to
// one processor (-1: wherever the system puts it).
double derivar(const testes::AgenteTeste& agente, int cpu = -1) {
  double r = -1;
  std::thread t([&] {
    if (cpu >= 0) {
      cpu_set_t c;
      CPU_ZERO(&c);
      CPU_SET(cpu, &c);
      if (::pthread_setaffinity_np(::pthread_self(), sizeof c, &c) != 0) return;
    }
    auto t0 = Relogio::now();
    auto k = seguranca::Chave(agente.senha(), agente.id());
    (void)k;
    r = ms(Relogio::now() - t0).count();
  });
  t.join();
  return r;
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
  constexpr int rodadas = 11;
  testes::ServidorTeste servidor;
  testes::AgenteTeste agente(servidor.endereco(), {"-largura", "1280", "-altura", "720", "-qps", "30"});

  // Processors of one machine need not be equally fast (on a shared virtual machine they can
  // differ by half): the derivation pinned to each, for the record.
  const int ncpu = int(std::thread::hardware_concurrency());
  for (int cpu = 0; cpu < ncpu && cpu < 8; ++cpu) {
    std::vector<double> v;
    for (int i = 0; i < 3; ++i)
      if (double d = derivar(agente, cpu); d >= 0) v.push_back(d);
    if (!v.empty()) std::printf("derivação sozinha no processador %d: mediana %.1f ms\n", cpu, mediana(v));
  }
  // The machine's speed drifts from one moment to the next: each run is paired with a derivation
  // just before it, on a fresh thread placed by the system as the viewer's is, and the ratio is
  // taken per pair.
  std::vector<double> derivacao;
  for (bool semDireto : {true, false}) {
    std::vector<double> d, dec, reg, rDec, rReg;
    for (int i = 0; i < rodadas; ++i) {
      testes::PastaTemp pasta;
      const double di = derivar(agente);
      auto t = primeiroQuadro(servidor.endereco(), agente.id(), agente.senha(), pasta.caminho(), semDireto);
      if (t.registrado < 0 || t.decodificado < 0) continue;
      d.push_back(di);
      derivacao.push_back(di);
      dec.push_back(t.decodificado);
      reg.push_back(t.registrado);
      rDec.push_back(t.decodificado / di);
      rReg.push_back(t.registrado / di);
    }
    const char* nome = semDireto ? "pelo servidor" : "caminho direto";
    std::printf("-teste %s, %zu rodadas, do início do processo (medianas): derivação sozinha %.1f ms;\n"
                "    primeiro quadro decodificado (PNG criado) %.1f ms = %.2f × a derivação;\n"
                "    PNG gravado (linha \"primeiro quadro\") %.1f ms = %.2f × a derivação\n",
                nome, d.size(), mediana(d), mediana(dec), mediana(rDec), mediana(reg), mediana(rReg));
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

// Session set-up cost: time from starting `visualizador -teste` to its first frame, against our
// own servidor and agente on loopback, next to the key derivation alone, in the same run.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "../testes/comum/processos.hpp"
#include "apoio/derivacoes.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace {

using Relogio = std::chrono::steady_clock;
using ms = std::chrono::duration<double, std::milli>;

// Times of one -teste run, in milliseconds from spawn: the session started (the viewer opens its
// settings file for the server's pin, its first step once the derivation is under way), the PNG
// file created (the first frame is in and decoded; its encoding follows) and the "primeiro
// quadro" log line (the file written). Negative when not seen.
struct Tempos {
  double sessao = -1, decodificado = -1, registrado = -1;
};

// `casa` holds the viewer's settings, kept from run to run (the server's pin is learnt once);
// `pasta` is fresh for each run's picture.
Tempos primeiroQuadro(const std::string& servidor, const std::string& id, const std::string& senha,
                      const std::string& casa, const std::string& pasta, bool semDireto) {
  Tempos t;
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return t;
  const std::string pastaConfig = casa + "/config/TavelQuimora";
  std::filesystem::create_directories(pastaConfig);
  // The viewer trusts a settings folder only its user can write to.
  for (const auto& p : {casa + "/config", pastaConfig})
    std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  int vigia = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (vigia < 0 || ::inotify_add_watch(vigia, pasta.c_str(), IN_CREATE | IN_MOVED_TO) < 0 ||
      ::inotify_add_watch(vigia, pastaConfig.c_str(), IN_OPEN) < 0) {
    ::close(tubo[0]);
    ::close(tubo[1]);
    if (vigia >= 0) ::close(vigia);
    return t;
  }
  std::vector<std::string> args{BINARIO_VISUALIZADOR, "-servidor", servidor, "-id", id, "-teste", pasta + "/q.png"};
  if (semDireto) args.push_back("-sem-direto");
  auto argv = testes::vetorC(args);
  std::vector<std::string> envTexto{"HOME=" + casa, "XDG_CONFIG_HOME=" + casa + "/config",
                                    "XDG_DATA_HOME=" + casa + "/dados", "TAVELQUIMORA_SENHA=" + senha};
  auto envp = testes::vetorC(envTexto);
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
        const std::string nome = e->len > 0 ? e->name : "";
        // The picture is written beside its name and renamed into place once whole; the first
        // file made in the folder marks the frame decoded.
        if (t.decodificado < 0 && (e->mask & (IN_CREATE | IN_MOVED_TO)) && nome.rfind("q.png", 0) == 0)
          t.decodificado = ms(Relogio::now() - inicio).count();
        if (t.sessao < 0 && (e->mask & IN_OPEN) && nome == "visualizador.json")
          t.sessao = ms(Relogio::now() - inicio).count();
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

// A program run to its end: milliseconds from spawn to exit; its standard output into `saida`.
double rodar(std::vector<std::string> args, std::string* saida = nullptr) {
  auto argv = testes::vetorC(args);
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, tubo[1], 1);
  posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const auto inicio = Relogio::now();
  int rc = ::posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(tubo[1]);
  if (rc != 0) {
    ::close(tubo[0]);
    return -1;
  }
  char buf[256];
  for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;)
    if (saida) saida->append(buf, static_cast<std::size_t>(n));
  ::close(tubo[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return ms(Relogio::now() - inicio).count();
}

// The derivation alone in a fresh process, as the viewer's pays for it: from main, on a thread of
// its own, OpenSSL's first use (configuration, providers) included. This program does it when
// run with --derivar (see main).
double derivarEmProcessoNovo(const testes::AgenteTeste& agente) {
  std::string saida;
  ::setenv("TAVELQUIMORA_SENHA", agente.senha().c_str(), 1);
  if (rodar({"/proc/self/exe", "--derivar", agente.id()}, &saida) < 0) return -1;
  try {
    return std::stod(saida);
  } catch (const std::exception&) {
    return -1;
  }
}

int derivarSozinho(const char* id) {
  const auto inicio = Relogio::now();
  const char* senha = std::getenv("TAVELQUIMORA_SENHA");
  std::thread t([&] { (void)seguranca::Chave(senha ? senha : "", id); });
  t.join();
  std::printf("%.3f\n", ms(Relogio::now() - inicio).count());
  return 0;
}

// One session opened in this process: milliseconds from calling abrir to the first frame read,
// and how long the derivation took inside it. Negative on failure.
struct Aberta {
  double quadro = -1, derivacao = -1;
};

Aberta abrirAtePrimeiroQuadro(const std::string& servidor, const std::string& id, const std::string& senha,
                              bool semDireto) {
  auto derivacao = std::make_shared<std::atomic<double>>(-1);
  const auto inicio = Relogio::now();
  auto c = visualizador::abrir(servidor, id, testes::contada([senha, id, derivacao] {
                                 auto t0 = Relogio::now();
                                 auto k = seguranca::Chave(senha, id);
                                 derivacao->store(ms(Relogio::now() - t0).count());
                                 return k;
                               }),
                               protocolo::ModoSenhaComputador, {.semDireto = semDireto});
  if (!c) {
    std::fprintf(stderr, "falhou: %s\n", c.error().texto.c_str());
    return {};
  }
  for (;;) {
    auto m = protocolo::Ler(*(*c)->c);
    if (!m) return {};
    if (m->tipo == protocolo::TipoQuadro) return {ms(Relogio::now() - inicio).count(), derivacao->load()};
  }
}

// The derivation alone on the fastest processor of the moment: the least the key can cost here.
double derivarNoMaisRapido(const testes::AgenteTeste& agente) {
  double melhor = -1;
  const int ncpu = int(std::thread::hardware_concurrency());
  for (int cpu = 0; cpu < ncpu && cpu < 8; ++cpu)
    if (double d = derivar(agente, cpu); d >= 0 && (melhor < 0 || d < melhor)) melhor = d;
  return melhor;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

const char* nomeCaminho(bool semDireto) { return semDireto ? "pelo servidor" : "caminho direto"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--derivar") return derivarSozinho(argv[2]);
  constexpr int rodadas = 15;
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
  // What starting the program costs before any session step: `-h` from spawn to exit.
  {
    std::vector<double> v;
    for (int i = 0; i < rodadas; ++i)
      if (double d = rodar({BINARIO_VISUALIZADOR, "-h"}); d >= 0) v.push_back(d);
    std::printf("início do programa (visualizador -h, do spawn ao fim): mediana %.1f ms\n", mediana(v));
  }

  // The machine's speed drifts from one moment to the next: each run is paired with derivations
  // just before it, and the ratios are taken per pair. Three references: the derivation on a
  // fresh thread placed by the system, as the viewer's is; the fastest of the derivation pinned to
  // each processor, the strict one (the viewer's own may land on the slower processor); and the
  // derivation in a fresh process, which pays for OpenSSL's first use as the viewer's does.
  testes::PastaTemp casa;
  (void)primeiroQuadro(servidor.endereco(), agente.id(), agente.senha(), casa.caminho(), casa.caminho(), true);
  for (bool semDireto : {true, false}) {
    std::vector<double> d, dr, dn, ses, dec, reg, sesDec, rDec, rSes, rSesRapido, rSesNovo;
    for (int i = 0; i < rodadas; ++i) {
      testes::PastaTemp pasta;
      const double rapida = derivarNoMaisRapido(agente);
      const double nova = derivarEmProcessoNovo(agente);
      const double di = derivar(agente);
      auto t =
          primeiroQuadro(servidor.endereco(), agente.id(), agente.senha(), casa.caminho(), pasta.caminho(), semDireto);
      if (t.registrado < 0 || t.decodificado < 0 || t.sessao < 0 || rapida < 0 || nova < 0) continue;
      d.push_back(di);
      dr.push_back(rapida);
      dn.push_back(nova);
      ses.push_back(t.sessao);
      dec.push_back(t.decodificado);
      reg.push_back(t.registrado);
      sesDec.push_back(t.decodificado - t.sessao);
      rDec.push_back(t.decodificado / di);
      rSes.push_back((t.decodificado - t.sessao) / di);
      rSesRapido.push_back((t.decodificado - t.sessao) / rapida);
      rSesNovo.push_back((t.decodificado - t.sessao) / nova);
    }
    std::printf(
        "-teste %s, %zu rodadas (medianas): derivação sozinha %.1f ms, no processador mais rápido %.1f ms, "
        "num processo novo (com o primeiro uso do OpenSSL) %.1f ms;\n"
        "    do spawn: sessão começa %.1f ms, primeiro quadro decodificado (PNG criado) %.1f ms = %.2f × a "
        "derivação, PNG gravado %.1f ms;\n"
        "    do começo da sessão ao primeiro quadro decodificado: %.1f ms = %.2f × a derivação, "
        "%.2f × a do processador mais rápido, %.2f × a de um processo novo\n",
        nomeCaminho(semDireto), d.size(), mediana(d), mediana(dr), mediana(dn), mediana(ses), mediana(dec),
        mediana(rDec), mediana(reg), mediana(sesDec), mediana(rSes), mediana(rSesRapido), mediana(rSesNovo));
    if (d.empty()) {
      std::fprintf(stderr, "bench_sessao: nenhuma rodada de -teste %s mediu algo\n", nomeCaminho(semDireto));
      return 1;
    }
  }

  // The same inside one process: abrir to the first frame read, against the derivation alone
  // just before it and against the derivation as it ran inside that session.
  ::setenv("HOME", casa.caminho().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (casa / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (casa / "dados").c_str(), 1);
  for (bool semDireto : {true, false}) {
    std::vector<double> d, dr, q, dentro, r, rRapido, rDentro;
    for (int i = 0; i < rodadas; ++i) {
      const double rapida = derivarNoMaisRapido(agente);
      const double di = derivar(agente);
      auto a = abrirAtePrimeiroQuadro(servidor.endereco(), agente.id(), agente.senha(), semDireto);
      if (a.quadro < 0 || a.derivacao < 0 || rapida < 0) continue;
      d.push_back(di);
      dr.push_back(rapida);
      q.push_back(a.quadro);
      dentro.push_back(a.derivacao);
      r.push_back(a.quadro / di);
      rRapido.push_back(a.quadro / rapida);
      rDentro.push_back(a.quadro / a.derivacao);
    }
    std::printf(
        "abrir → primeiro quadro (%s, neste processo), %zu rodadas (medianas): %.1f ms;\n"
        "    derivação sozinha %.1f ms, %.2f ×; no processador mais rápido %.1f ms, %.2f ×; "
        "dentro da sessão %.1f ms, %.2f ×\n",
        nomeCaminho(semDireto), q.size(), mediana(q), mediana(d), mediana(r), mediana(dr), mediana(rRapido),
        mediana(dentro), mediana(rDentro));
    if (q.empty()) {
      std::fprintf(stderr, "bench_sessao: nenhuma rodada de abrir %s mediu algo\n", nomeCaminho(semDireto));
      return 1;
    }
  }
  testes::aguardarDerivacoes();
  return 0;
}

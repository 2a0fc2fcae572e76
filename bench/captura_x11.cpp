// The agent serving an X display (-tela x11) at 1920×1080: frames per second, the agent's CPU
// (share of one core) and bytes per second a viewer receives, on a still screen and with a
// window moving across it. Our own servidor and agente on loopback; the viewer's side is a
// session opened in this process that reads every frame. Figures only.
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "../testes/comum/processos.hpp"
#include "../testes/comum/xvfb.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

constexpr int largura = 1920, altura = 1080, qps = 30;
constexpr auto duracao = 5s;

// User and system time of a process, in seconds.
double cpuDe(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  auto p = s.rfind(')');
  if (p == std::string::npos) return 0;
  std::istringstream campos(s.substr(p + 2));
  std::string c;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; campos >> c; ++i) {
    if (i == 14) utime = std::stoull(c);
    if (i == 15) {
      stime = std::stoull(c);
      break;
    }
  }
  return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

struct Medida {
  double qps = 0, cpu = 0, bytes = 0;
};

// One session on the agent for `duracao`, after its first frame; `mexer` runs meanwhile.
Medida medir(const testes::ServidorTeste& srv, testes::AgenteTeste& ag, const std::function<void()>& mexer) {
  const std::string id = ag.id(), senha = ag.senha();
  auto s = visualizador::abrir(srv.endereco(), id, [id, senha] { return seguranca::Chave(senha, id); },
                               protocolo::ModoSenhaComputador, {.semDireto = true});
  if (!s) {
    std::fprintf(stderr, "sessão: %s\n", s.error().texto.c_str());
    return {};
  }
  std::atomic<std::uint64_t> quadros{0}, bytes{0};
  std::thread leitor([&] {
    for (;;) {
      auto m = protocolo::Ler(*(*s)->c);
      if (!m) return;
      if (m->tipo != protocolo::TipoQuadro) continue;
      ++quadros;
      bytes += m->dados.size();
    }
  });
  testes::esperarAte([&] { return quadros > 0; });
  std::this_thread::sleep_for(500ms);
  std::atomic<bool> fim{false};
  std::thread movimento([&] {
    while (!fim) mexer();
  });
  const auto q0 = quadros.load(), b0 = bytes.load();
  const double c0 = cpuDe(ag.processo().pid());
  const auto t0 = Relogio::now();
  std::this_thread::sleep_for(duracao);
  const double segundos = std::chrono::duration<double>(Relogio::now() - t0).count();
  Medida m{double(quadros - q0) / segundos, (cpuDe(ag.processo().pid()) - c0) / segundos,
           double(bytes - b0) / segundos};
  fim = true;
  movimento.join();
  (*s)->fechar();
  leitor.join();
  return m;
}

}  // namespace

int main() {
  if (auto f = testes::faltamProgramas({"Xvfb", "xterm"}); !f.empty()) {
    std::printf("faltam %s: nada medido\n", f.c_str());
    return 0;
  }
  testes::Xvfb x(largura, altura);
  testes::PastaTemp pasta;
  testes::Processo terminal("/usr/bin/env",
                            {"DISPLAY=" + x.display(), "xterm", "-geometry", "100x40+100+100", "-e", "seq 2000; cat"},
                            {}, pasta / "xterm.log");
  std::string janela;
  testes::esperarAte([&] {
    auto s = x.rodar({"xdotool", "search", "--onlyvisible", "--class", "xterm"});
    janela = s.status == 0 ? s.texto.substr(0, s.texto.find('\n')) : "";
    return !janela.empty();
  });
  if (janela.empty()) {
    std::printf("xterm não abriu\n");
    return 1;
  }
  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), {"-tela", "x11", "-display", x.display(), "-qps", std::to_string(qps)});

  Display* d = XOpenDisplay(x.display().c_str());
  if (!d) return 1;
  const Window w = std::stoul(janela);
  int passo = 0;
  auto mover = [&] {
    // Across and back, 8 pixels a step, about 60 steps a second: every frame has moved.
    const int n = (largura - 800) / 8, i = passo++ % (2 * n);
    XMoveWindow(d, w, 8 * (i < n ? i : 2 * n - i), 100 + (i % 50));
    XSync(d, False);
    std::this_thread::sleep_for(16ms);
  };
  auto parado = [] { std::this_thread::sleep_for(50ms); };

  std::printf("agente -tela x11, %dx%d, até %d quadros/s, %lld s cada caso\n", largura, altura, qps,
              static_cast<long long>(duracao.count()));
  const struct {
    const char* nome;
    std::function<void()> mexer;
  } casos[] = {{"tela parada", parado}, {"janela se movendo", mover}};
  for (const auto& c : casos) {
    Medida m = medir(srv, ag, c.mexer);
    std::printf("%-18s %6.1f quadros/s  %5.1f %% de um núcleo  %8.1f KB/s\n", c.nome, m.qps, 100 * m.cpu,
                m.bytes / 1024);
  }
  XCloseDisplay(d);
  return 0;
}

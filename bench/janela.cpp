// Frames per second the session window shows while the agent streams 1920x1080 at 60 frames
// per second, under Xvfb: decode, swap and stretched paint, as the window does them, with this
// process's CPU time per frame shown (and the X server's, which composes the paint).
//   bench_janela [seconds=10]
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../testes/janela_xvfb/xvfb.hpp"
#include "plataforma/janela_sessao.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/janela/janela.hpp"
#include "visualizador/janela/receber.hpp"

namespace {

double cpuProprio() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
}

double cpuThread() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// utime + stime of another process, in seconds.
double cpuDe(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linha;
  std::getline(f, linha);
  auto fim = linha.rfind(')');
  if (fim == std::string::npos) return 0;
  std::istringstream s(linha.substr(fim + 2));
  std::string campo;
  unsigned long long ut = 0, st = 0;
  for (int i = 3; i <= 15 && s >> campo; ++i) {
    if (i == 14) ut = std::stoull(campo);
    if (i == 15) st = std::stoull(campo);
  }
  return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const int segundos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool"}); !f.empty()) {
    std::printf("bench_janela: faltam %s; nada medido\n", f.c_str());
    return 0;
  }
  testes::Xvfb x(1600, 1000);
  testes::PastaTemp casa;
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("HOME", (casa / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (casa / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (casa / "dados").c_str(), 1);

  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), {"-largura", "1920", "-altura", "1080", "-qps", "60"});
  visualizador::semDireto = true;
  const std::string id = ag.id(), senha = ag.senha();
  auto sessao = visualizador::abrir(srv.endereco(), id, [id, senha] { return seguranca::Chave(senha, id); },
                                    protocolo::ModoSenhaComputador);
  if (!sessao) {
    std::printf("bench_janela: sessão não abriu: %s\n", sessao.error().texto.c_str());
    return 1;
  }

  // The window's own wiring, with counters around the frame and the paint.
  visualizador::quadro q;
  std::atomic<long> recebidos{0}, pintados{0};
  std::atomic<bool> medindo{false};
  long geracaoPintada = -1;
  double cpuPintura = 0;  // CPU time of the window thread inside the stretched paint
  long pinturas = 0;
  plataforma::EventosSessao ev;
  ev.comQuadro = [&](const plataforma::PintarQuadro& pintar) {
    visualizador::comQuadro(q, [&](const std::uint8_t* p, int l, int a) {
      const double c0 = cpuThread();
      pintar(p, l, a);
      if (medindo) {
        cpuPintura += cpuThread() - c0;
        ++pinturas;
      }
      const long g = recebidos.load();
      if (g != geracaoPintada && medindo) ++pintados;
      geracaoPintada = g;
    });
  };
  auto jan = plataforma::JanelaSessao::abrir("bench", visualizador::larguraJanela, visualizador::alturaJanela,
                                             std::move(ev));
  if (!jan) {
    std::printf("bench_janela: %s\n", jan.error().texto.c_str());
    return 1;
  }
  std::thread recepcao([&] {
    (void)visualizador::receber(**sessao, q, [&] {
      if (medindo) ++recebidos;
      (*jan)->pedirRepintura();
    });
  });

  double cpu0 = 0, xcpu0 = 0;
  auto t0 = std::chrono::steady_clock::now();
  std::thread relogio([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // connection, first frames, caches
    cpu0 = cpuProprio();
    xcpu0 = cpuDe(x.pid());
    t0 = std::chrono::steady_clock::now();
    medindo = true;
    std::this_thread::sleep_for(std::chrono::seconds(segundos));
    medindo = false;
    g_idle_add(
        [](gpointer) -> gboolean {
          GList* lista = gtk_window_list_toplevels();
          for (GList* l = lista; l; l = l->next) gtk_window_close(GTK_WINDOW(l->data));
          g_list_free(lista);
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
  (*jan)->rodar();
  relogio.join();
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpuProprio() - cpu0, xcpu = cpuDe(x.pid()) - xcpu0;
  (*sessao)->fechar();
  recepcao.join();

  const double fr = recebidos / dt, fp = pintados / dt;
  std::printf("janela 1280x760, agente 1920x1080 a 60 q/s, %d s medidos, caminho %s\n", segundos,
              (*sessao)->caminho.c_str());
  std::printf("  quadros recebidos e decodificados: %.1f/s\n", fr);
  std::printf("  quadros distintos pintados:        %.1f/s\n", fp);
  std::printf("  CPU do visualizador: %.0f%% de um núcleo, %.2f ms por quadro pintado (%.2f ms por recebido)\n",
              100 * cpu / dt, pintados ? 1000 * cpu / pintados : 0.0, recebidos ? 1000 * cpu / recebidos : 0.0);
  std::printf("  pintura esticada: %.2f ms de CPU cada, %ld pinturas\n",
              pinturas ? 1000 * cpuPintura / pinturas : 0.0, pinturas);
  std::printf("  CPU do Xvfb:         %.0f%% de um núcleo, %.2f ms por quadro pintado\n", 100 * xcpu / dt,
              pintados ? 1000 * xcpu / pintados : 0.0);
  return 0;
}

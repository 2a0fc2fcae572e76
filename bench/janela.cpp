// Frames per second the session window shows while the agent streams 1920x1080 at 60 (or the
// given rate of) frames per second, under Xvfb: decode, swap and stretched paint, as the window does them, with this
// process's CPU time per frame shown (and the X server's, which composes the paint).
//   bench_janela [seconds=10] [frames per second=60]
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <time.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../testes/comum/janelas_gtk.hpp"
#include "../testes/comum/jpeg.hpp"
#include "../testes/comum/xvfb.hpp"
#include "apoio/par_fluxos.hpp"
#include "plataforma/janela_sessao.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/janelas/sessao/janela.hpp"
#include "visualizador/janelas/sessao/receber.hpp"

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

// A 1920x1080 desktop-like picture (gradient, panels, stripes of "text"), shifted by `passo`
// so that consecutive frames differ, as the TipoQuadro payload.
base::Bytes quadroSintetico(int passo) {
  constexpr int l = 1920, a = 1080;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(l) * a * 3);
  for (int y = 0; y < a; ++y)
    for (int x = 0; x < l; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * l + x) * 3];
      const bool painel = (x / 480 + y / 360) % 2 == 0 && x % 480 > 40 && y % 360 > 40;
      const bool texto = painel && (y % 18) < 3 && ((x + passo * 7) % 97) < 70;
      p[0] = texto ? 60 : painel ? 235 : static_cast<std::uint8_t>(20 + y / 8);
      p[1] = texto ? 60 : painel ? 235 : static_cast<std::uint8_t>(50 + y / 10);
      p[2] = texto ? 70 : painel ? 240 : static_cast<std::uint8_t>(120 + y / 12);
    }
  return testes::cargaDeQuadro(l, a, testes::codificarJpeg(rgb, l, a, TJSAMP_420, 80));
}

struct Medida {
  double dt = 0, recebidos = 0, pintados = 0, cpu = 0, xcpu = 0, cpuPintura = 0;
  long pinturas = 0;
};

using testes::fecharJanelas;

// The window's own wiring, with counters around the frame and the paint; runs `segundos`
// after two seconds of warm-up, then closes the window and the session.
Medida medir(visualizador::conexao& sessao, int segundos, int pidX) {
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
  auto jan =
      plataforma::JanelaSessao::abrir("bench", visualizador::larguraJanela, visualizador::alturaJanela, std::move(ev));
  if (!jan) {
    std::printf("bench_janela: %s\n", jan.error().texto.c_str());
    std::exit(1);
  }
  std::thread recepcao([&] {
    (void)visualizador::receber(sessao, q, [&] {
      if (medindo) ++recebidos;
      (*jan)->pedirRepintura();
    });
  });

  Medida m;
  auto t0 = std::chrono::steady_clock::now();
  std::thread relogio([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // connection, first frames, caches
    m.cpu = cpuProprio();
    m.xcpu = cpuDe(pidX);
    t0 = std::chrono::steady_clock::now();
    medindo = true;
    std::this_thread::sleep_for(std::chrono::seconds(segundos));
    medindo = false;
    fecharJanelas();
  });
  (*jan)->rodar();
  relogio.join();
  m.dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.cpu = cpuProprio() - m.cpu;
  m.xcpu = cpuDe(pidX) - m.xcpu;
  m.recebidos = static_cast<double>(recebidos);
  m.pintados = static_cast<double>(pintados);
  m.cpuPintura = cpuPintura;
  m.pinturas = pinturas;
  sessao.fechar();
  recepcao.join();
  return m;
}

void mostrar(const char* nome, const Medida& m) {
  std::printf("%s\n", nome);
  std::printf("  quadros recebidos e decodificados: %.1f/s\n", m.recebidos / m.dt);
  std::printf("  quadros distintos pintados:        %.1f/s\n", m.pintados / m.dt);
  std::printf("  CPU do visualizador: %.0f%% de um núcleo, %.2f ms por quadro pintado (%.2f ms por recebido)\n",
              100 * m.cpu / m.dt, m.pintados ? 1000 * m.cpu / m.pintados : 0.0,
              m.recebidos ? 1000 * m.cpu / m.recebidos : 0.0);
  std::printf("  pintura esticada: %.2f ms de CPU cada, %ld pinturas\n",
              m.pinturas ? 1000 * m.cpuPintura / m.pinturas : 0.0, m.pinturas);
  std::printf("  CPU do Xvfb:         %.0f%% de um núcleo, %.2f ms por quadro pintado\n", 100 * m.xcpu / m.dt,
              m.pintados ? 1000 * m.xcpu / m.pintados : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int segundos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int qps = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 120) : 60;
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

  // 1. Frames offered at exactly qps per second from memory: what the window itself keeps up with.
  {
    const base::Bytes quadros[] = {quadroSintetico(0), quadroSintetico(1)};
    auto [nosso, deles] = testes::parDeFluxos();
    visualizador::conexao sessao;
    sessao.c = std::move(nosso);
    std::atomic<bool> fim{false};
    std::thread fonte([&, d = deles.get()] {
      auto proximo = std::chrono::steady_clock::now();
      for (long n = 0; !fim; ++n) {
        if (!protocolo::Escrever(*d, protocolo::TipoQuadro, quadros[n % 2])) break;
        proximo += std::chrono::microseconds(1000000 / qps);
        std::this_thread::sleep_until(proximo);
      }
    });
    const Medida m = medir(sessao, segundos, x.pid());
    fim = true;
    deles->fechar();
    fonte.join();
    char nome[160];
    std::snprintf(nome, sizeof nome, "janela 1280x760, 1920x1080 a %d q/s da memória (JPEG de %zu KB), %d s", qps,
                  quadros[0].size() / 1024, segundos);
    mostrar(nome, m);
  }

  // 2. The real chain: agente streaming 1920x1080 at qps per second through servidor.
  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), {"-largura", "1920", "-altura", "1080", "-qps", std::to_string(qps)});
  const std::string id = ag.id(), senha = ag.senha();
  auto sessao = visualizador::abrir(srv.endereco(), id, [id, senha] { return seguranca::Chave(senha, id); },
                                    protocolo::ModoSenhaComputador, {.semDireto = true});
  if (!sessao) {
    std::printf("bench_janela: sessão não abriu: %s\n", sessao.error().texto.c_str());
    return 1;
  }
  const Medida m = medir(**sessao, segundos, x.pid());
  char nome[160];
  std::snprintf(nome, sizeof nome, "janela 1280x760, agente 1920x1080 a %d q/s %s, %d s", qps,
                (*sessao)->caminho.c_str(), segundos);
  mostrar(nome, m);
  return 0;
}

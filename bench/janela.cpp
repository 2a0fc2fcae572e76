// Frames per second the session window shows under Xvfb, with this process's CPU time per frame
// (decode, swap, upload and stretched paint, as the window does them) beside TurboJPEG's full
// decode of the same frame, and the X server's CPU, which scales the picture: first for screens
// of 1280x720, 1920x1080, 2560x1440 and 3840x2160 offered from memory at the given rate, then
// with our agent streaming 1920x1080 through our server.
//   bench_janela [seconds=10] [frames per second=30] [only the screen of this width]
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
#include "protocolo/entrada.hpp"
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

// A desktop-like picture of l × a (gradient, panels, stripes of "text"), shifted by `passo` so
// that consecutive frames differ, as the TipoQuadro payload.
base::Bytes quadroSintetico(int l, int a, int passo) {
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
  double dt = 0, recebidos = 0, pintados = 0, cpu = 0, xcpu = 0, cpuEnvio = 0;
  long envios = 0;
};

// TurboJPEG's own full decode of the frame, in milliseconds of CPU: the yardstick.
double decodificacaoCheia(const base::Bytes& carga) {
  protocolo::QuadroTela tela;
  if (!protocolo::LerQuadro(carga, tela)) return 0;
  tjhandle tj = tjInitDecompress();
  int l = 0, a = 0, sub = 0, cores = 0;
  tjDecompressHeader3(tj, tela.jpeg.data(), tela.jpeg.size(), &l, &a, &sub, &cores);
  std::vector<std::uint8_t> destino(static_cast<std::size_t>(l) * a * 4);
  constexpr int vezes = 20;
  double c0 = 0;
  for (int i = -3; i < vezes; ++i) {
    if (i == 0) c0 = cpuThread();
    tjDecompress2(tj, tela.jpeg.data(), tela.jpeg.size(), destino.data(), l, l * 4, a, TJPF_BGRA, TJFLAG_FASTDCT);
  }
  const double ms = 1000 * (cpuThread() - c0) / vezes;
  tjDestroy(tj);
  return ms;
}

using testes::fecharJanelas;

// The window's own wiring, with counters around the frame and the paint; runs `segundos`
// after two seconds of warm-up, then closes the window and the session.
Medida medir(visualizador::conexao& sessao, int segundos, int pidX) {
  visualizador::quadro q;
  std::atomic<long> recebidos{0}, pintados{0};
  std::atomic<bool> medindo{false};
  long geracaoPintada = -1;
  double cpuEnvio = 0;  // CPU time of the window thread under the frame's lock
  long envios = 0;
  plataforma::EventosSessao ev;
  ev.area = [&q](int l, int a) {
    q.alvoLargura = l;
    q.alvoAltura = a;
  };
  ev.comQuadro = [&](const plataforma::PintarQuadro& pintar) {
    visualizador::comQuadro(q, [&](const std::uint8_t* p, int l, int a, std::uint64_t v) {
      const double c0 = cpuThread();
      pintar(p, l, a, v);
      if (medindo) {
        cpuEnvio += cpuThread() - c0;
        ++envios;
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
  m.cpuEnvio = cpuEnvio;
  m.envios = envios;
  sessao.fechar();
  recepcao.join();
  return m;
}

void mostrar(const char* nome, const Medida& m, double msDecodificacao = 0) {
  std::printf("%s\n", nome);
  std::printf("  quadros recebidos e decodificados: %.1f/s\n", m.recebidos / m.dt);
  std::printf("  quadros distintos pintados:        %.1f/s\n", m.pintados / m.dt);
  std::printf("  CPU do visualizador: %.0f%% de um núcleo, %.2f ms por quadro pintado (%.2f ms por recebido)\n",
              100 * m.cpu / m.dt, m.pintados ? 1000 * m.cpu / m.pintados : 0.0,
              m.recebidos ? 1000 * m.cpu / m.recebidos : 0.0);
  if (msDecodificacao > 0 && m.recebidos > 0)
    std::printf("  decodificação cheia do TurboJPEG: %.2f ms; caminho do quadro ÷ ela: %.2fx\n", msDecodificacao,
                1000 * m.cpu / m.recebidos / msDecodificacao);
  std::printf("  sob a trava do quadro (envio ao display): %.2f ms de CPU por pintura, %ld pinturas\n",
              m.envios ? 1000 * m.cpuEnvio / m.envios : 0.0, m.envios);
  std::printf("  CPU do Xvfb:         %.0f%% de um núcleo, %.2f ms por quadro pintado\n", 100 * m.xcpu / m.dt,
              m.pintados ? 1000 * m.xcpu / m.pintados : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int segundos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int qps = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 120) : 30;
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
  for (const auto& [l, a] : {std::pair{1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}}) {
    if (argc > 3 && std::atoi(argv[3]) != l) continue;
    const base::Bytes quadros[] = {quadroSintetico(l, a, 0), quadroSintetico(l, a, 1)};
    const double msDecodificacao = decodificacaoCheia(quadros[0]);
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
    std::snprintf(nome, sizeof nome, "janela 1280x760, %dx%d a %d q/s da memória (JPEG de %zu KB), %d s", l, a, qps,
                  quadros[0].size() / 1024, segundos);
    mostrar(nome, m, msDecodificacao);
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

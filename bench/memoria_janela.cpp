// The viewer's resident memory over a long session: the real program in its window mode under
// Xvfb, our agent streaming 1920x1080 at 60 frames per second through our server. Prints the
// viewer's resident and peak memory every 30 s.
//   bench_memoria_janela [seconds=300] [viewer executable, to compare builds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../testes/comum/xvfb.hpp"

namespace {

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long campoKiB(int pid, const std::string& nome) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind(nome + ":", 0) == 0) return std::atol(linha.c_str() + nome.size() + 1);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int segundos = argc > 1 ? std::max(30, std::atoi(argv[1])) : 300;
  const std::string programa = argc > 2 ? argv[2] : BINARIO_VISUALIZADOR;
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool"}); !f.empty()) {
    std::printf("bench_memoria_janela: faltam %s; nada medido\n", f.c_str());
    return 0;
  }
  testes::Xvfb x(1600, 1000);
  testes::PastaTemp casa;
  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), {"-largura", "1920", "-altura", "1080", "-qps", "60"});
  testes::Processo v(programa, {"-servidor", srv.endereco(), "-id", ag.id(), "-sem-direto"},
                     testes::ambienteDaJanela(x, casa, ag.senha()), casa / "visualizador.log");
  std::printf("visualizador, agente 1920x1080 a 60 q/s pelo servidor, %d s\n", segundos);
  std::printf("  %6s %12s %12s\n", "s", "residente MB", "pico MB");
  const auto inicio = std::chrono::steady_clock::now();
  for (int t = 30; t <= segundos; t += 30) {
    std::this_thread::sleep_until(inicio + std::chrono::seconds(t));
    if (!v.vivo()) {
      std::printf("o visualizador saiu:\n%s", testes::lerArquivo(casa / "visualizador.log").c_str());
      return 1;
    }
    std::printf("  %6d %12.1f %12.1f\n", t, campoKiB(v.pid(), "VmRSS") / 1024.0, campoKiB(v.pid(), "VmHWM") / 1024.0);
    std::fflush(stdout);
  }
  v.parar();
  return 0;
}

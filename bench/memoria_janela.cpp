// The viewer's resident memory over a long session: the real program in its window mode under
// Xvfb, our agent streaming 1920x1080 at 60 frames per second through our server. Prints the
// viewer's resident and peak memory every 30 s, beside a bare GTK window on the same display;
// 20 s in, the X server is stopped for 1.5 s (as a display that falls behind), and the peak right
// after it is printed too.
//   bench_memoria_janela [seconds=300] [viewer executable, to compare builds]
#include <gtk/gtk.h>
#include <signal.h>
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

// The comparison: an empty GTK window, shown and left alone.
int janelaVazia() {
  gtk_init(nullptr, nullptr);
  GtkWidget* j = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(j), 1280, 760);
  gtk_widget_show_all(j);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--janela-vazia") return janelaVazia();
  const int segundos = argc > 1 ? std::max(30, std::atoi(argv[1])) : 300;
  const std::string programa = argc > 2 ? argv[2] : BINARIO_VISUALIZADOR;
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool"}); !f.empty()) {
    std::printf("bench_memoria_janela: faltam %s; nada medido\n", f.c_str());
    return 0;
  }
  testes::Xvfb x(1600, 1000, true);  // with a window manager, as a user's desktop has
  testes::PastaTemp casa;
  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), {"-largura", "1920", "-altura", "1080", "-qps", "60"});
  const auto ambiente = testes::ambienteDaJanela(x, casa, ag.senha());
  testes::Processo v(programa, {"-servidor", srv.endereco(), "-id", ag.id(), "-sem-direto"}, ambiente,
                     casa / "visualizador.log");
  auto ambienteVazio = ambiente;
  ambienteVazio["GDK_GL"] = "disable";
  testes::Processo vazia("/proc/self/exe", {"--janela-vazia"}, ambienteVazio, casa / "vazia.log");
  const auto mb = [](int pid, const char* campo) { return campoKiB(pid, campo) / 1024.0; };
  std::printf("visualizador, agente 1920x1080 a 60 q/s pelo servidor, %d s; janela GTK vazia ao lado\n", segundos);
  std::printf("  %6s %12s %12s %18s\n", "s", "residente MB", "pico MB", "janela vazia MB");
  const auto inicio = std::chrono::steady_clock::now();
  const auto linha = [&](const std::string& quando) {
    std::printf("  %6s %12.1f %12.1f %18.1f\n", quando.c_str(), mb(v.pid(), "VmRSS"), mb(v.pid(), "VmHWM"),
                mb(vazia.pid(), "VmRSS"));
    std::fflush(stdout);
  };
  std::this_thread::sleep_until(inicio + std::chrono::seconds(20));
  linha("20");
  ::kill(x.pid(), SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(x.pid(), SIGCONT);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  linha("X parado 1,5 s");
  for (int t = 30; t <= segundos; t += 30) {
    std::this_thread::sleep_until(inicio + std::chrono::seconds(t));
    if (!v.vivo()) {
      std::printf("o visualizador saiu:\n%s", testes::lerArquivo(casa / "visualizador.log").c_str());
      return 1;
    }
    linha(std::to_string(t));
  }
  v.parar();
  vazia.parar();
  return 0;
}

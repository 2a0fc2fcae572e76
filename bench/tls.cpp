// Cost of setting a session up: TCP dial plus TLS handshake on loopback, and the inner
// handshake over an established TLS stream (the relay path). Prints milliseconds per handshake.
#include <cstdio>
#include <future>
#include <thread>

#include "rede/tcp.hpp"
#include "rede/tls.hpp"

using namespace std::chrono_literals;

int main() {
  auto id = rede::gerarIdentidade("bench");
  auto o = rede::ouvir("127.0.0.1:0");
  if (!id || !o) return 1;
  constexpr int vezes = 200;

  // Each accepted connection: outer handshake, then (when asked) an inner one over it.
  auto servir = [&](bool interno) {
    for (int i = 0; i < vezes; ++i) {
      auto c = (*o)->aceitar();
      if (!c) return;
      auto s = rede::servidorTLS(std::move(*c), *id);
      if (!s) continue;
      if (interno) (void)rede::servidorTLS(std::move(*s), *id);
    }
  };

  for (bool interno : {false, true}) {
    std::thread servidor(servir, interno);
    auto inicio = std::chrono::steady_clock::now();
    int ok = 0;
    for (int i = 0; i < vezes; ++i) {
      auto c = rede::discarTLS((*o)->endereco(), {}, 10s);
      if (!c) continue;
      if (interno) {
        auto d = rede::clienteTLS(std::move(*c), {});
        if (!d) continue;
      }
      ++ok;
    }
    servidor.join();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    std::printf("tls %-45s %6.2f ms por conexao (%d de %d)\n",
                interno ? "discar + aperto externo + aperto interno" : "discar + aperto de maos", ms / vezes, ok,
                vezes);
  }
}

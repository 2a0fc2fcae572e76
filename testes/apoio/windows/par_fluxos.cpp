// Windows has no socket pairs: the two ends are a loopback TCP connection, made without a second
// thread (the dial completes in the listener's backlog before the accept).
#include <cstdlib>

#include "apoio/par_fluxos.hpp"
#include "rede/tcp.hpp"

namespace testes {

std::pair<rede::FluxoPtr, rede::FluxoPtr> parDeFluxos() {
  using namespace std::chrono_literals;
  // Only running out of ports or handles makes this fail; callers are tests that cannot go on.
  auto o = rede::ouvir("127.0.0.1:0");
  if (!o) std::abort();
  auto a = rede::discar((*o)->endereco(), 30s);
  if (!a) std::abort();
  // Anything else on this machine may dial the port too: the pair is the connection whose ends
  // name each other.
  for (;;) {
    auto b = (*o)->aceitar();
    if (!b) std::abort();
    if ((*b)->enderecoRemoto() == (*a)->enderecoLocal()) return {std::move(*a), std::move(*b)};
  }
}

}  // namespace testes

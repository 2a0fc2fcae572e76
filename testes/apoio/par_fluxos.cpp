#include "apoio/par_fluxos.hpp"

#include <sys/socket.h>

#include <cstdlib>

#include "rede/socket.hpp"

namespace testes {

std::pair<rede::FluxoPtr, rede::FluxoPtr> parDeFluxos() {
  int fds[2];
  // Only descriptor exhaustion makes this fail; callers are tests and tools that cannot go on.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  return {rede::interno::fluxoDeSocket(fds[0], "unix"), rede::interno::fluxoDeSocket(fds[1], "unix")};
}

}  // namespace testes

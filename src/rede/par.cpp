#include "rede/par.hpp"

#include <sys/socket.h>

#include <cstdlib>

#include "rede/socket.hpp"

namespace rede {

std::pair<FluxoPtr, FluxoPtr> parDeFluxos() {
  int fds[2];
  // Only descriptor exhaustion makes this fail; callers are tests and tools that cannot go on.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  return {interno::fluxoDeSocket(fds[0], "unix"), interno::fluxoDeSocket(fds[1], "unix")};
}

}  // namespace rede

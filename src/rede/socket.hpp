#pragma once
// A connected stream socket (TCP or a local socket pair) as a Fluxo. Internal to rede.
#include <string>

#include "rede/fluxo.hpp"

namespace rede::interno {

// Takes ownership of `fd` (a connected stream socket); the wrapper makes it non-blocking.
// `rede` names the network in error texts ("tcp", "unix").
FluxoPtr fluxoDeSocket(int fd, std::string rede);

// "127.0.0.1:80", "[::1]:80"; empty for addresses without a port.
std::string textoEndereco(const void* sa, unsigned tamanho);

// Milliseconds for poll() until `t` (rounded up), -1 for semPrazo, 0 when passed.
int msAte(Instante t);

}  // namespace rede::interno

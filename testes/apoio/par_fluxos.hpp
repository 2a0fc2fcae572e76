#pragma once
// Two connected streams in this process, with the same semantics as a TCP connection
// (deadlines, fechar() waking a blocked reader, end of stream when the other end closes).
#include <utility>

#include "rede/fluxo.hpp"

namespace testes {

std::pair<rede::FluxoPtr, rede::FluxoPtr> parDeFluxos();

}  // namespace testes

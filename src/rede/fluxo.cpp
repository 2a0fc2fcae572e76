#include "rede/fluxo.hpp"

namespace rede {

base::Vazio lerCompleto(Fluxo& f, std::span<std::uint8_t> destino) {
  std::size_t lido = 0;
  while (lido < destino.size()) {
    auto n = f.ler(destino.subspan(lido));
    if (!n) {
      if (n.error().e(base::TipoErro::Fim) && lido > 0) return base::falha(base::Erro::fimInesperado());
      return base::falha(n.error());
    }
    lido += *n;
  }
  return {};
}

}  // namespace rede

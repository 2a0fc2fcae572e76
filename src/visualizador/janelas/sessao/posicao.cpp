#include "visualizador/janelas/sessao/posicao.hpp"

#include <algorithm>

namespace visualizador {

std::uint16_t posicao(int valor, int tamanho) {
  if (tamanho <= 1) return 0;
  const long long v = std::clamp<long long>(valor, 0, tamanho - 1);
  return static_cast<std::uint16_t>(v * 65535 / (tamanho - 1));
}

}  // namespace visualizador

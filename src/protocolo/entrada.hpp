#pragma once
// Pointer, key and screen-frame payloads.
#include <cstdint>

#include "base/bytes.hpp"
#include "base/erro.hpp"

namespace protocolo {

// 7 bytes big-endian: x, y (0..65535 over the picture), action, signed wheel delta.
base::Bytes Mouse(std::uint16_t x, std::uint16_t y, std::uint8_t acao, std::int16_t roda);
// 3 bytes: Windows virtual-key code big-endian, flags (TeclaPressionada | TeclaEstendida).
base::Bytes Tecla(std::uint16_t vk, std::uint8_t flags);

struct QuadroTela {
  std::uint16_t largura = 0;
  std::uint16_t altura = 0;
  base::Visao jpeg;  // view into the payload given to LerQuadro
};
// Width (2), height (2), JPEG; under 4 bytes "quadro de tela curto demais".
[[nodiscard]] base::Vazio LerQuadro(base::Visao dados, QuadroTela& q);

}  // namespace protocolo

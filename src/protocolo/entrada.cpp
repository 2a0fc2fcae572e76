#include "protocolo/entrada.hpp"

namespace protocolo {

namespace {
void poe16(base::Bytes& b, std::size_t i, std::uint16_t v) {
  b[i] = static_cast<std::uint8_t>(v >> 8);
  b[i + 1] = static_cast<std::uint8_t>(v);
}
std::uint16_t le16(base::Visao b, std::size_t i) {
  return static_cast<std::uint16_t>((std::uint16_t{b[i]} << 8) | b[i + 1]);
}
}  // namespace

base::Bytes Mouse(std::uint16_t x, std::uint16_t y, std::uint8_t acao, std::int16_t roda) {
  base::Bytes b(7);
  poe16(b, 0, x);
  poe16(b, 2, y);
  b[4] = acao;
  poe16(b, 5, static_cast<std::uint16_t>(roda));
  return b;
}

base::Bytes Tecla(std::uint16_t vk, std::uint8_t flags) {
  base::Bytes b(3);
  poe16(b, 0, vk);
  b[2] = flags;
  return b;
}

base::Vazio LerQuadro(base::Visao dados, QuadroTela& q) {
  q = QuadroTela{};
  if (dados.size() < 4) return base::falha("quadro de tela curto demais");
  q.largura = le16(dados, 0);
  q.altura = le16(dados, 2);
  q.jpeg = dados.subspan(4);
  return {};
}

}  // namespace protocolo

// Arbitrary datagrams into the receive path of a direct connection, interleaved with writes and
// watchdog ticks. Input: a token (16 bytes), then records of [op, len, bytes...].
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "direto/datagrama.hpp"
#include "direto/motor.hpp"

namespace {
struct Nada final : direto::Saida {
  std::size_t n = 0;
  void enviar(base::Visao d) override { n += d.size(); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 16) return 0;
  direto::TokenSessao token;
  std::memcpy(token.data(), dados, 16);
  dados += 16, tamanho -= 16;
  Nada saida;
  auto t = rede::Instante(std::chrono::hours(1));
  direto::Motor m(saida, token, t);
  if (tamanho >= 8) {
    std::uint32_t a, b;
    std::memcpy(&a, dados, 4), std::memcpy(&b, dados + 4, 4);
    m.comecarEm(a, b);
    dados += 8, tamanho -= 8;
  }
  std::uint8_t lido[4096];
  while (tamanho >= 2) {
    const std::uint8_t op = dados[0];
    std::size_t n = std::min<std::size_t>(dados[1] * 8u, tamanho - 2);
    base::Visao corpo(dados + 2, n);
    dados += 2 + n, tamanho -= 2 + n;
    t += std::chrono::milliseconds(op & 0x3f);
    switch (op >> 6) {
      case 0:
      case 1: {
        // A datagram as the socket would hand it over, checked as the receive loop checks it.
        auto d = direto::Ler(corpo.first(std::min(corpo.size(), direto::tamanhoBuffer)));
        if (d && direto::mesmoToken(*d, token)) m.receber(d->tipo, d->corpo, t);
        break;
      }
      case 2:
        if (!m.cheio()) m.enfileirar(corpo.first(std::min(corpo.size(), direto::maxDados)), t);
        break;
      case 3:
        m.vigiar(t);
        m.ler(std::span(lido).first(std::min<std::size_t>(n * 16, sizeof lido)));
        break;
    }
    auto e = m.estatisticas();
    if (e.emVoo > direto::capacidadeEnvio || e.guardados > direto::janelaRecibo || e.janela > direto::janelaMaxima ||
        e.janela < 1)
      __builtin_trap();
  }
  return 0;
}

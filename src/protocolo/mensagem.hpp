#pragma once
// The message: type byte, 32-bit big-endian length, payload of at most TamanhoMaximo bytes.
#include <cstdint>
#include <string>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "rede/fluxo.hpp"

namespace protocolo {

inline constexpr std::uint32_t TamanhoMaximo = 16 * 1024 * 1024;  // largest payload a reader accepts

struct Mensagem {
  std::uint8_t tipo = 0;
  base::Bytes dados;
};

// The whole frame in one buffer, handed to the stream in one write.
[[nodiscard]] base::Vazio Escrever(rede::Fluxo& f, std::uint8_t tipo, base::Visao dados);
// One frame. A payload over `maximo` (at most TamanhoMaximo): Erro::grandeDemais(), nothing
// allocated or read further. A stream ending or failing midway: the stream's own error.
[[nodiscard]] base::Resultado<Mensagem> Ler(rede::Fluxo& f, std::uint32_t maximo = TamanhoMaximo);
// One frame of type `tipo`: TipoErro becomes an error with the payload's text;
// another type "resposta inesperada %d".
[[nodiscard]] base::Resultado<base::Bytes> esperar(rede::Fluxo& f, std::uint8_t tipo);
// The token of the hello's reply: the text before the first line feed.
std::string separarToken(base::Visao resposta);

}  // namespace protocolo

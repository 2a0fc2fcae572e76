// Arbitrary datagrams into a rendezvous search, from the server, from a peer or from a stranger,
// in either role. Input: role byte, then records of [origin, len, bytes...].
#include <cstddef>
#include <cstdint>

#include "direto/encontrar.hpp"

namespace {
struct Nada final : direto::Destino {
  void enviar(base::Visao, const rede::EnderecoUDP&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 1) return 0;
  static const rede::EnderecoUDP origens[] = {*rede::EnderecoUDP::numerico("192.0.2.1:7070"),
                                              *rede::EnderecoUDP::numerico("198.51.100.5:4000"),
                                              *rede::EnderecoUDP::numerico("[2001:db8::9]:4000")};
  const direto::TokenSessao token{};  // all zeros: easy for the fuzzer to hit
  const std::uint8_t papel = dados[0] & 1 ? direto::PapelAgente : direto::PapelVisualizador;
  dados += 1, tamanho -= 1;
  Nada saida;
  auto t = rede::Instante(std::chrono::hours(1));
  // The production resolver, which never asks a name server: a text that merely looks numeric
  // ("198.500.1.1:9", "dead.beef:9") is a name to the system's resolver, and each one would be a
  // DNS query and a wait of seconds.
  direto::Busca b(token, papel, origens[0], {"10.0.0.2:5"}, t);
  while (tamanho >= 2) {
    const std::uint8_t origem = dados[0];
    std::size_t n = std::min<std::size_t>(dados[1] * 8u, tamanho - 2);
    base::Visao d(dados + 2, std::min(n, direto::tamanhoBuffer));
    dados += 2 + n, tamanho -= 2 + n;
    t += std::chrono::milliseconds(origem >> 2);
    b.enviar(t, saida);
    if (b.tratar(d, origens[origem % 3], t, saida)) return 0;
  }
  return 0;
}

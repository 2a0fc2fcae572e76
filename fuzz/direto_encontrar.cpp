// Arbitrary datagrams into a rendezvous search, from the server, from a peer or from a stranger,
// in either role. Input: role byte, then records of [origin, len, bytes...].
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "direto/encontrar.hpp"

namespace {
struct Nada final : direto::Destino {
  void enviar(base::Visao, const rede::EnderecoUDP&) override {}
};
// Numeric addresses only: a fuzzer must not make the resolver ask the network for names.
base::Resultado<rede::EnderecoUDP> numerico(const std::string& s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '[' && c != ']')
      return base::falha("não numérico");
  return rede::EnderecoUDP::resolver(s);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 1) return 0;
  static const rede::EnderecoUDP origens[] = {*rede::EnderecoUDP::resolver("192.0.2.1:7070"),
                                              *rede::EnderecoUDP::resolver("198.51.100.5:4000"),
                                              *rede::EnderecoUDP::resolver("[2001:db8::9]:4000")};
  const direto::TokenSessao token{};  // all zeros: easy for the fuzzer to hit
  const std::uint8_t papel = dados[0] & 1 ? direto::PapelAgente : direto::PapelVisualizador;
  dados += 1, tamanho -= 1;
  Nada saida;
  auto t = rede::Instante(std::chrono::hours(1));
  direto::Busca b(token, papel, origens[0], {"10.0.0.2:5"}, t, numerico);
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

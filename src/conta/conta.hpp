#pragma once
// Requests to the account service: one TLS connection, one TipoConta frame, one reply.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.hpp"

namespace conta {

struct Pedido {
  std::string Acao, Email, Login, Nome, Token, ID, Maquina;
};
struct Dispositivo {
  std::string ID, Nome;
  bool Online = false;
  std::int64_t Visto = 0;
};
struct Resposta {
  std::string Token, Email, Segredo;
  std::vector<Dispositivo> Dispositivos;
  std::string Site;
};

// The longest reply read: a list of many computers fits with room to spare, and a peer cannot make
// us hold more than this for one request.
inline constexpr std::uint32_t TamanhoMaximoResposta = 16 * 1024 * 1024;

std::string jsonPedido(const Pedido& p);  // compact, members in order, empty ones left out
[[nodiscard]] base::Resultado<Resposta> lerResposta(std::string_view json);

[[nodiscard]] base::Resultado<Resposta> Pedir(const std::string& servidor, const std::string& esperada,
                                              std::function<void(const std::string&)> aprender, const Pedido& pedido);

}  // namespace conta

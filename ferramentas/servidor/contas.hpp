#pragma once
// The account service: one JSON request in, one JSON reply or one error text out.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "banco.hpp"
#include "base/erro.hpp"

namespace servidor {

class ServicoContas {
 public:
  // `online` tells whether an agent with that ID holds a live control connection now; `maquina`,
  // the computer identifier that agent gave (nothing when it is not connected).
  ServicoContas(Banco& banco, std::string site, std::chrono::seconds validade,
                std::function<bool(const std::string&)> online,
                std::function<std::optional<std::string>(const std::string&)> maquina);

  // The reply's JSON, or an error whose text goes to the user as it is.
  [[nodiscard]] base::Resultado<std::string> atender(std::string_view pedido);

 private:
  struct Sessao {
    std::int64_t conta = 0;
    std::string email;
    std::string maquina;  // of the computer that signed in
  };
  [[nodiscard]] base::Resultado<std::string> entrarOuCriar(bool criar, const std::string& email,
                                                           const std::string& login, const std::string& maquina);
  // Whether this sign-in happened on the computer that runs the agent of `id`.
  [[nodiscard]] base::Vazio noMesmoComputador(const Sessao& s, const std::string& id);
  [[nodiscard]] base::Resultado<Sessao> sessao(const std::string& token);
  [[nodiscard]] base::Resultado<std::string> resposta(const Sessao& s, const std::string& token,
                                                      const std::string& segredo);

  Banco& banco_;
  std::string site_;
  std::chrono::seconds validade_;
  std::function<bool(const std::string&)> online_;
  std::function<std::optional<std::string>(const std::string&)> maquina_;
};

// Salted verifier of a login proof: hex SHA-256 of the salt bytes followed by the login text.
std::string verificadorDe(const std::string& salHex, const std::string& login);

}  // namespace servidor

#pragma once
// The account store: accounts with a salted verifier of their login proof, session tokens with an
// expiry, linked computers, and which agent key holds each agent ID. Every statement binds its
// parameters; nothing is concatenated.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/erro.hpp"

namespace servidor {

struct ContaGuardada {
  std::int64_t id = 0;
  std::string email;
  std::string sal;          // hex
  std::string verificador;  // hex
};

struct DispositivoGuardado {
  std::string id, nome, segredo;
  std::int64_t dono = 0;
  std::int64_t visto = 0;
};

class Banco {
 public:
  [[nodiscard]] static base::Resultado<std::unique_ptr<Banco>> abrir(const std::string& caminho);
  ~Banco();
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  // Fails with "conta já existe para este e-mail" when the e-mail is taken.
  [[nodiscard]] base::Resultado<std::int64_t> criarConta(const std::string& email, const std::string& sal,
                                                         const std::string& verificador);
  [[nodiscard]] base::Resultado<std::optional<ContaGuardada>> contaPorEmail(const std::string& email);
  [[nodiscard]] base::Resultado<std::optional<ContaGuardada>> contaPorId(std::int64_t id);

  // Tokens are kept only as their hash; `expira` in Unix seconds; `maquina`, the identifier of the
  // computer that signed in, as it said (empty when it said none).
  [[nodiscard]] base::Vazio gravarToken(const std::string& hashToken, std::int64_t conta, std::int64_t expira,
                                        const std::string& maquina);
  struct TokenGuardado {
    std::int64_t conta = 0;
    std::int64_t expira = 0;
    std::string maquina;
  };
  [[nodiscard]] base::Resultado<std::optional<TokenGuardado>> token(const std::string& hashToken);
  [[nodiscard]] base::Vazio apagarToken(const std::string& hashToken);

  [[nodiscard]] base::Resultado<std::optional<DispositivoGuardado>> dispositivo(const std::string& id);
  [[nodiscard]] base::Resultado<std::vector<DispositivoGuardado>> dispositivosDe(std::int64_t dono);
  [[nodiscard]] base::Vazio vincular(const DispositivoGuardado& d);
  [[nodiscard]] base::Vazio desvincular(const std::string& id);
  [[nodiscard]] base::Vazio marcarVisto(const std::string& id, std::int64_t quando);

  // Agent IDs belong to the key that first claimed them, kept as the key's fingerprint. A claim
  // with `impressao` takes the ID when nobody holds it or its holder was last seen before
  // `caducou` (Unix seconds); an empty `impressao` only looks. Gives the holder afterwards, empty
  // when there is none.
  [[nodiscard]] base::Resultado<std::string> reivindicar(const std::string& id, const std::string& impressao,
                                                         std::int64_t agora, std::int64_t caducou);

 private:
  explicit Banco(sqlite3* db) : db_(db) {}
  base::Erro erro(const char* onde) const;

  std::mutex mu_;
  sqlite3* db_;
};

}  // namespace servidor

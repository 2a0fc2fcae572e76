#pragma once
// The saved account login, conta.json: server and e-mail in clear, the session token and the
// account key sealed for this user on this computer.
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "seguranca/seguranca.hpp"

namespace visualizador {

struct loginSalvo {
  std::string Servidor;    // "servidor": the address signed in to, exactly as dialled
  std::string Email;       // "email"
  std::string Token;       // "token": opened text in memory, sealed Base64 on disk
  std::string ChaveConta;  // "chave_conta": sealed Base64, opened only by chave()
};

// Fixed, 25 ASCII characters: a sealed value opens only with the same text.
inline constexpr std::string_view entropiaDPAPI = "TavelQuimora conta salva1";
static_assert(entropiaDPAPI.size() == 25);

inline constexpr const char* erroChaveConta = "não consegui abrir a chave da conta; entre na conta de novo";

// Empty when the configuration folder cannot be determined.
std::string caminhoLogin();

// The saved login with its token opened, or nothing when no file, a damaged file or an empty
// token. A token that does not open is taken as the token text itself.
std::optional<loginSalvo> carregarLogin();
// Decodes a file's text as carregarLogin() does.
std::optional<loginSalvo> lerLogin(std::string_view texto);

// Seals the token and the key and replaces the file. On a sealing failure the file is untouched.
[[nodiscard]] base::Vazio salvarLogin(const std::string& servidor, const std::string& email, const std::string& token,
                                      base::Visao chaveConta);
// Removes the file; a missing file is no error.
void apagarLogin();

// Opens the saved account key.
[[nodiscard]] base::Resultado<seguranca::Chave32> chave(const loginSalvo& login);

[[nodiscard]] base::Resultado<base::Bytes> protegerDPAPI(base::Visao dados);
[[nodiscard]] base::Resultado<base::Bytes> abrirDPAPI(base::Visao selado);

}  // namespace visualizador

#pragma once
// Small cryptographic building blocks shared by pinning, session establishment and accounts.
// Every context text, iteration count and byte order here is part of the protocol: our server
// and agent use these same functions.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "base/segredo.hpp"
#include "rede/tls.hpp"

namespace seguranca {

// Key, challenge or proof; wiped when dropped, like every key derived here.
using Chave32 = base::SegredoFixo<32>;

inline constexpr int IteracoesSenha = 200000;

// Context texts (ASCII, each ending in a colon; 19, 19, 13 and 21 bytes).
extern const std::string_view contextoLogin;
extern const std::string_view contextoConta;
extern const std::string_view contextoComputador;
extern const std::string_view contextoMaquina;

std::string Impressao(base::Visao der);           // 64 lowercase hex digits of SHA-256
std::string curta(std::string_view s);            // first 12 bytes
std::string NormalizarEmail(std::string_view e);  // trim Unicode white space, simple lower case
// Whether an e-mail as typed may name an account: valid UTF-8 (a damaged byte would be read as
// U+FFFD, so that different texts reached one account) and, normalised, at most 254 bytes, the
// longest address there is. The error is the text the user is shown.
[[nodiscard]] base::Vazio ConferirEmail(std::string_view e);
Chave32 derivar(std::string_view senha, std::string_view sal);  // PBKDF2-HMAC-SHA-256
Chave32 ChaveLogin(std::string_view senha, std::string_view email);
Chave32 ChaveConta(std::string_view senha, std::string_view email);
Chave32 Chave(std::string_view senha, std::string_view id);
Chave32 Desafio();
Chave32 Prova(const Chave32& chave, std::string_view papel, std::string_view impressao, base::Visao desafioAgente,
              base::Visao desafioVisualizador);
bool iguais(base::Visao a, base::Visao b);  // constant time; different lengths never match
std::string base64(base::Visao b);          // standard, with padding
[[nodiscard]] base::Resultado<base::Bytes> deBase64(std::string_view s);

// The machine identifier for a machine GUID text: "w" and 32 lowercase hex digits of the first 16
// bytes of SHA-256(contextoMaquina + GUID). The GUID is trimmed and lower-cased first, so its
// spelling does not matter; an empty GUID gives the empty text.
std::string hashMaquina(std::string_view guid);

// TLS client settings for the server, with the pinning hook: `esperada` empty and `aprender` set:
// learn on first contact; `esperada` set: refuse any other certificate.
rede::ConfigTLSCliente ConfigCliente(const std::string& esperada, std::function<void(const std::string&)> aprender);
// TLS client settings of the inner session: no verification, no server name, no hook.
rede::ConfigTLSCliente ConfigPontaCliente();

}  // namespace seguranca

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

#include "base/hex.hpp"
#include "base/unicode.hpp"
#include "seguranca/seguranca.hpp"

namespace seguranca {

using base::hex;

namespace {

// These functions have no error result: a key, challenge or proof that came out wrong but
// looked fine would be worse than stopping, so a library failure (only out of memory or a
// broken installation) ends the process.
[[noreturn]] void parar(const char* onde) {
  std::fprintf(stderr, "seguranca: %s falhou\n", onde);
  std::abort();
}

// Never a null pointer: some OpenSSL entry points treat null and empty differently.
const unsigned char* ponteiro(std::string_view s) {
  static const unsigned char nada = 0;
  return s.empty() ? &nada : reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::string NormalizarEmail(std::string_view e) { return base::minusculas(base::aparar(e)); }

base::Vazio ConferirEmail(std::string_view e) {
  // The longest address a mail system carries (a path of 256 bytes, less its angle brackets).
  constexpr std::size_t tamanhoMaximoEmail = 254;
  if (!base::utf8Valido(e)) return base::falha("o e-mail tem caracteres inválidos (não é UTF-8)");
  if (NormalizarEmail(e).size() > tamanhoMaximoEmail)
    return base::falha("o e-mail é longo demais (mais de " + std::to_string(tamanhoMaximoEmail) + " bytes)");
  return {};
}

Chave32 derivar(std::string_view senha, std::string_view sal) {
  Chave32 chave{};
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(ponteiro(senha)), static_cast<int>(senha.size()), ponteiro(sal),
                        static_cast<int>(sal.size()), IteracoesSenha, EVP_sha256(), static_cast<int>(chave.size()),
                        chave.data()) != 1) {
    parar("PBKDF2");
  }
  return chave;
}

Chave32 ChaveLogin(std::string_view senha, std::string_view email) {
  return derivar(senha, std::string(contextoLogin) + NormalizarEmail(email));
}

Chave32 ChaveConta(std::string_view senha, std::string_view email) {
  return derivar(senha, std::string(contextoConta) + NormalizarEmail(email));
}

Chave32 Chave(std::string_view senha, std::string_view id) {
  return derivar(senha, std::string(contextoComputador) + std::string(id));
}

Chave32 Desafio() {
  Chave32 d{};
  if (RAND_bytes(d.data(), static_cast<int>(d.size())) != 1) parar("RAND_bytes");
  return d;
}

Chave32 Prova(const Chave32& chave, std::string_view papel, std::string_view impressao, base::Visao desafioAgente,
              base::Visao desafioVisualizador) {
  // role, one zero byte, the fingerprint's hex text, then the two challenges: no lengths, no
  // other separators, the same bytes the agent hashes.
  std::string entrada;
  entrada.reserve(papel.size() + 1 + impressao.size() + desafioAgente.size() + desafioVisualizador.size());
  entrada.append(papel);
  entrada.push_back('\0');
  entrada.append(impressao);
  entrada.append(base::texto(desafioAgente));
  entrada.append(base::texto(desafioVisualizador));

  Chave32 prova{};
  unsigned int n = 0;
  if (HMAC(EVP_sha256(), chave.data(), static_cast<int>(chave.size()), ponteiro(entrada), entrada.size(), prova.data(),
           &n) == nullptr ||
      n != prova.size()) {
    parar("HMAC");
  }
  return prova;
}

bool iguais(base::Visao a, base::Visao b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashMaquina(std::string_view guid) {
  const std::string normal = base::minusculas(base::aparar(guid));
  if (normal.empty()) return {};
  const std::string entrada = std::string(contextoMaquina) + normal;
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(entrada.data(), entrada.size(), resumo, &n, EVP_sha256(), nullptr) != 1 || n != 32) {
    parar("SHA-256");
  }
  return "w" + hex({resumo, 16});
}

}  // namespace seguranca

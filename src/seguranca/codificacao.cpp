#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "seguranca/seguranca.hpp"

namespace seguranca {

namespace {

constexpr char digitosHex[] = "0123456789abcdef";
constexpr char alfabeto64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valorHex(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int valor64(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The wording of the usual decoders, so that a caller passing the text on says what people expect.
base::Erro erroHex(unsigned char c) {
  char texto[64];
  if (c < 0x80 && c >= 0x20 && c != 0x7F) {
    std::snprintf(texto, sizeof texto, "encoding/hex: invalid byte: U+%04X '%c'", c, c);
  } else {
    std::snprintf(texto, sizeof texto, "encoding/hex: invalid byte: U+%04X", c);
  }
  return base::Erro(texto);
}

base::Erro erro64(std::size_t posicao) {
  return base::Erro("illegal base64 data at input byte " + std::to_string(posicao));
}

}  // namespace

std::string hex(base::Visao b) {
  std::string s;
  s.reserve(b.size() * 2);
  for (std::uint8_t x : b) {
    s.push_back(digitosHex[x >> 4]);
    s.push_back(digitosHex[x & 0x0F]);
  }
  return s;
}

base::Resultado<base::Bytes> deHex(std::string_view s) {
  base::Bytes saida;
  saida.reserve(s.size() / 2);
  std::size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    const int alto = valorHex(static_cast<unsigned char>(s[i]));
    if (alto < 0) return base::falha(erroHex(static_cast<unsigned char>(s[i])));
    const int baixo = valorHex(static_cast<unsigned char>(s[i + 1]));
    if (baixo < 0) return base::falha(erroHex(static_cast<unsigned char>(s[i + 1])));
    saida.push_back(static_cast<std::uint8_t>(alto << 4 | baixo));
  }
  if (i < s.size()) {
    // A bad last character is the more useful report than the odd length.
    if (valorHex(static_cast<unsigned char>(s[i])) < 0) return base::falha(erroHex(static_cast<unsigned char>(s[i])));
    return base::falha("encoding/hex: odd length hex string");
  }
  return saida;
}

std::string base64(base::Visao b) {
  std::string s;
  s.reserve((b.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= b.size(); i += 3) {
    const std::uint32_t v = std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8 | b[i + 2];
    s.push_back(alfabeto64[v >> 18]);
    s.push_back(alfabeto64[(v >> 12) & 63]);
    s.push_back(alfabeto64[(v >> 6) & 63]);
    s.push_back(alfabeto64[v & 63]);
  }
  const std::size_t resto = b.size() - i;
  if (resto > 0) {
    std::uint32_t v = std::uint32_t(b[i]) << 16;
    if (resto == 2) v |= std::uint32_t(b[i + 1]) << 8;
    s.push_back(alfabeto64[v >> 18]);
    s.push_back(alfabeto64[(v >> 12) & 63]);
    s.push_back(resto == 2 ? alfabeto64[(v >> 6) & 63] : '=');
    s.push_back('=');
  }
  return s;
}

base::Resultado<base::Bytes> deBase64(std::string_view s) {
  base::Bytes saida;
  saida.reserve(s.size() / 4 * 3);
  // Whole groups of four; only the last may end in "=" or "==", and nothing may follow it.
  for (std::size_t g = 0; g < s.size(); g += 4) {
    if (s.size() - g < 4) {
      // A short last group: blame its first character that is not a Base64 digit, else the group.
      for (std::size_t k = g; k < s.size(); ++k) {
        if (s[k] != '=' && valor64(static_cast<unsigned char>(s[k])) < 0) return base::falha(erro64(k));
      }
      return base::falha(erro64(g));
    }
    int v[4];
    int preenchimento = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[g + k]);
      if (c == '=' && k >= 2) {
        v[k] = 0;
        ++preenchimento;
        continue;
      }
      if (preenchimento > 0) return base::falha(erro64(g + k));  // a digit after "="
      v[k] = valor64(c);
      if (v[k] < 0) return base::falha(erro64(g + k));
    }
    if (preenchimento > 0 && g + 4 != s.size()) return base::falha(erro64(g + 4));
    const std::uint32_t x = std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 | std::uint32_t(v[2]) << 6 |
                            std::uint32_t(v[3]);
    saida.push_back(static_cast<std::uint8_t>(x >> 16));
    if (preenchimento < 2) saida.push_back(static_cast<std::uint8_t>(x >> 8));
    if (preenchimento < 1) saida.push_back(static_cast<std::uint8_t>(x));
  }
  return saida;
}

std::string Impressao(base::Visao der) {
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  static const std::uint8_t nada = 0;
  // A fingerprint that silently came out wrong would defeat the pin: stop instead.
  if (EVP_Digest(der.empty() ? &nada : der.data(), der.size(), resumo, &n, EVP_sha256(), nullptr) != 1 || n != 32) {
    std::abort();
  }
  return hex({resumo, n});
}

std::string curta(std::string_view s) { return std::string(s.substr(0, 12)); }

}  // namespace seguranca

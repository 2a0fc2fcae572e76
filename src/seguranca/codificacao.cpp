#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "base/hex.hpp"
#include "seguranca/seguranca.hpp"

namespace seguranca {

using base::hex;

namespace {

constexpr char alfabeto64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valor64(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

base::Erro erro64(std::size_t posicao) {
  return base::Erro("illegal base64 data at input byte " + std::to_string(posicao));
}

}  // namespace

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
    const std::uint32_t x =
        std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 | std::uint32_t(v[2]) << 6 | std::uint32_t(v[3]);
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

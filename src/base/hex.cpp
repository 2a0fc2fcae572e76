#include "base/hex.hpp"

#include <cstdio>

namespace base {

namespace {

constexpr char digitosHex[] = "0123456789abcdef";

int valorHex(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The wording of the usual decoders, so that a caller passing the text on says what people expect.
Erro erroHex(unsigned char c) {
  char texto[64];
  if (c < 0x80 && c >= 0x20 && c != 0x7F) {
    std::snprintf(texto, sizeof texto, "encoding/hex: invalid byte: U+%04X '%c'", c, c);
  } else {
    std::snprintf(texto, sizeof texto, "encoding/hex: invalid byte: U+%04X", c);
  }
  return Erro(texto);
}

}  // namespace

std::string hex(Visao b) {
  std::string s;
  s.reserve(b.size() * 2);
  for (std::uint8_t x : b) {
    s.push_back(digitosHex[x >> 4]);
    s.push_back(digitosHex[x & 0x0F]);
  }
  return s;
}

Resultado<Bytes> deHex(std::string_view s) {
  Bytes saida;
  saida.reserve(s.size() / 2);
  std::size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    const int alto = valorHex(static_cast<unsigned char>(s[i]));
    if (alto < 0) return falha(erroHex(static_cast<unsigned char>(s[i])));
    const int baixo = valorHex(static_cast<unsigned char>(s[i + 1]));
    if (baixo < 0) return falha(erroHex(static_cast<unsigned char>(s[i + 1])));
    saida.push_back(static_cast<std::uint8_t>(alto << 4 | baixo));
  }
  if (i < s.size()) {
    // A bad last character is the more useful report than the odd length.
    if (valorHex(static_cast<unsigned char>(s[i])) < 0) return falha(erroHex(static_cast<unsigned char>(s[i])));
    return falha("encoding/hex: odd length hex string");
  }
  return saida;
}

}  // namespace base

#include "base/exibivel.hpp"

#include <algorithm>

#include "base/unicode.hpp"

namespace base {
namespace {

constexpr std::string_view reticencias = "\u2026";

bool eControle(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string textoExibivel(std::string_view s) {
  std::string r;
  r.reserve(std::min(s.size(), limiteExibivel));
  // The longest prefix that still leaves room for the ellipsis, at a character boundary.
  std::size_t corte = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto [c, largura] = lerCodigo(s.substr(i));
    i += largura;
    // An invalid byte reads as the replacement character, which is no control: it stays, visibly.
    if (eControle(c)) continue;
    escreverCodigo(r, c);
    if (r.size() > limiteExibivel) {
      r.resize(corte);
      r += reticencias;
      return r;
    }
    if (r.size() + reticencias.size() <= limiteExibivel) corte = r.size();
  }
  return r;
}

}  // namespace base

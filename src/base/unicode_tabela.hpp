#pragma once
// The Unicode data base/unicode.cpp reads: sorted runs generated from ICU into unicode_tabela.cpp by
// ferramentas/unicode/gerar_tabela_unicode.cpp, so that the product needs no ICU. Only base/unicode
// uses it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace base::tabela_unicode {

// Code points primeiro..ultimo, all with the property.
struct Intervalo {
  char32_t primeiro, ultimo;
};

// Code points primeiro, primeiro + passo, ..., ultimo map to themselves plus delta; with passo 2,
// the ones in between (the lower-case halves of upper/lower pairs) map to themselves, and so does
// every code point in no run.
struct Serie {
  char32_t primeiro, ultimo;
  std::int32_t delta;
  std::uint8_t passo;  // 1 or 2
};

extern const std::span<const Intervalo> espacos;  // White_Space
extern const std::span<const Serie> minusculas;   // simple lower-case mapping

// What the binary search needs: runs in order, apart, each within Unicode. Checked when the
// table is compiled.
constexpr bool valida(std::span<const Intervalo> t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].primeiro > t[i].ultimo || t[i].ultimo > 0x10FFFF) return false;
    if (i > 0 && t[i - 1].ultimo >= t[i].primeiro) return false;
  }
  return true;
}
constexpr bool valida(std::span<const Serie> t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Serie& s = t[i];
    if (s.primeiro > s.ultimo || s.ultimo > 0x10FFFF || (s.passo != 1 && s.passo != 2)) return false;
    if ((s.ultimo - s.primeiro) % s.passo != 0) return false;
    if (i > 0 && t[i - 1].ultimo >= s.primeiro) return false;
  }
  return true;
}

}  // namespace base::tabela_unicode

#pragma once
// Unicode helpers over a table of character properties generated from ICU (unicode_tabela.cpp). Decoding follows one
// rule everywhere: a byte that does not start a valid, shortest-form UTF-8 sequence (surrogates and values above
// U+10FFFF are invalid) is one error of width one, read as U+FFFD. That way every function here agrees on what a
// damaged text means, and the server, which reads texts the same way, computes the same normalised e-mail and the same
// counts.
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t substituto = U'\uFFFD';  // stands for each invalid byte

// One code point from the front of `s`: the value and the bytes it took (at least 1 unless
// `s` is empty, where it is {substituto, 0}).
struct CodigoLido {
  char32_t codigo;
  std::size_t largura;
};
CodigoLido lerCodigo(std::string_view s);

// Unicode White_Space property (space, tab, line feed, NEL, no-break space, U+2003…).
bool eEspacoUnicode(char32_t c);
// Leading and trailing Unicode white space removed; invalid bytes are not white space and stay.
std::string aparar(std::string_view s);
// Unicode simple lower-case mapping of every code point (one code point to one, no full
// folding: "ß" stays, "İ" becomes "i"). Invalid bytes become U+FFFD.
std::string minusculas(std::string_view s);

bool utf8Valido(std::string_view s);
// Every invalid byte replaced by U+FFFD; valid text is returned unchanged.
std::string utf8Corrigido(std::string_view s);
// Code points, an invalid byte counting as one.
std::size_t contarCodigos(std::string_view s);

// Appends the UTF-8 form of `c` (a surrogate or a value above U+10FFFF is written as U+FFFD).
void escreverCodigo(std::string& saida, char32_t c);

// UTF-16 conversions. Invalid UTF-8 bytes and unpaired surrogates become U+FFFD.
std::u16string paraUtf16(std::string_view s);
std::string deUtf16(std::u16string_view s);

}  // namespace base

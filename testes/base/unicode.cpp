#include "base/unicode.hpp"

#include <gtest/gtest.h>

namespace {

using namespace base;

// What counts as one invalid byte decides every other function here.
TEST(LerCodigo, SequenciasValidasEInvalidas) {
  struct Caso {
    std::string entrada;
    char32_t codigo;
    std::size_t largura;
  } casos[] = {
      {"A", U'A', 1},
      {"\xc3\xa9", U'\u00e9', 2},
      {"\xe2\x80\xa6", U'\u2026', 3},
      {"\xef\xbf\xbd", U'\uFFFD', 3},  // the replacement character itself, written out
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4},
      {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4},
      {std::string("\0", 1), U'\0', 1},
      {"\x80", substituto, 1},              // lone continuation
      {"\xc0\x80", substituto, 1},          // overlong NUL
      {"\xc1\xbf", substituto, 1},          // overlong
      {"\xe0\x80\x80", substituto, 1},      // overlong three-byte
      {"\xed\xa0\x80", substituto, 1},      // surrogate
      {"\xf0\x80\x80\x80", substituto, 1},  // overlong four-byte
      {"\xf4\x90\x80\x80", substituto, 1},  // above U+10FFFF
      {"\xf5\x80\x80\x80", substituto, 1},
      {"\xe2\x82", substituto, 1},      // cut short
      {"\xe2\x28\xa1", substituto, 1},  // bad continuation
      {"\xff", substituto, 1},
  };
  for (const auto& c : casos) {
    auto lido = lerCodigo(c.entrada);
    EXPECT_EQ(lido.codigo, c.codigo) << testing::PrintToString(c.entrada);
    EXPECT_EQ(lido.largura, c.largura) << testing::PrintToString(c.entrada);
  }
  EXPECT_EQ(lerCodigo("").largura, 0u);
}

TEST(Utf8, ValidadeCorrecaoEContagem) {
  struct Caso {
    std::string entrada;
    bool valido;
    std::string corrigido;
    std::size_t codigos;
  } casos[] = {
      {"", true, "", 0},
      {"abc", true, "abc", 3},
      {"ação…", true, "ação…", 5},
      {"\xef\xbf\xbd", true, "\xef\xbf\xbd", 1},
      {"a\xffz", false, "a\uFFFDz", 3},
      {"\xe2\x82", false, "\uFFFD\uFFFD", 2},  // each byte is one error
      {"\xed\xa0\x80", false, "\uFFFD\uFFFD\uFFFD", 3},
      {"ok\xf0\x9f\x98", false, "ok\uFFFD\uFFFD\uFFFD", 5},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(utf8Valido(c.entrada), c.valido) << testing::PrintToString(c.entrada);
    EXPECT_EQ(utf8Corrigido(c.entrada), c.corrigido) << testing::PrintToString(c.entrada);
    EXPECT_EQ(contarCodigos(c.entrada), c.codigos) << testing::PrintToString(c.entrada);
    EXPECT_TRUE(utf8Valido(utf8Corrigido(c.entrada)));
  }
}

TEST(Aparar, SoEspacosUnicodeNasPontas) {
  struct Caso {
    std::string entrada, esperado;
  } casos[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\u00a0\u2003x\u3000\u0085", "x"},
      {"\u2028\u2029\u202f\u205f\u1680x", "x"},
      {"\x1cx\x1f", "\x1cx\x1f"},          // information separators are not White_Space
      {"\u200bx\ufeff", "\u200bx\ufeff"},  // nor zero-width space and BOM
      {" \xffx\xc3 ", "\xffx\xc3"},        // invalid bytes are kept, not trimmed past
      {"\xe2\x80 ", "\xe2\x80"},           // a cut-off sequence before a trailing space
      {" \xe2\x80\x83", ""},               // U+2003 as the last code point
  };
  for (const auto& c : casos) EXPECT_EQ(aparar(c.entrada), c.esperado) << testing::PrintToString(c.entrada);
}

TEST(Minusculas, MapeamentoSimples) {
  struct Caso {
    std::string entrada, esperado;
  } casos[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"ÉLODIE ÇÃO", "élodie ção"},
      {"ẞ ß", "ß ß"},
      {"İ", "i"},
      {"ΣΑΣ", "σασ"},
      {"\u2126", "\u03c9"},  // ohm sign
      {"ДЖ", "дж"},
      {"\U00010400", "\U00010428"},  // Deseret, outside the BMP
      {"A\xff"
       "B",
       "a\uFFFDb"},
  };
  for (const auto& c : casos) EXPECT_EQ(minusculas(c.entrada), c.esperado) << c.entrada;
}

TEST(Utf16, IdaEVolta) {
  const std::string texto = "aé…\U0001F600";
  const std::u16string u = paraUtf16(texto);
  EXPECT_EQ(u, u"aé…\U0001F600");
  EXPECT_EQ(u.size(), 5u);
  EXPECT_EQ(deUtf16(u), texto);
}

TEST(Utf16, SubstitutosSoltosViramFFFD) {
  struct Caso {
    std::u16string entrada;
    std::string esperado;
  } casos[] = {
      {std::u16string{char16_t(0xD83D)}, "\uFFFD"},
      {std::u16string{char16_t(0xDE00), u'a'}, "\uFFFDa"},
      {std::u16string{char16_t(0xD83D), u'a'}, "\uFFFDa"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\uFFFD\uFFFD"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : casos) EXPECT_EQ(deUtf16(c.entrada), c.esperado);
  EXPECT_EQ(paraUtf16("a\xff"), u"a\uFFFD");
}

}  // namespace

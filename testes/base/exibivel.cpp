#include "base/exibivel.hpp"

#include <gtest/gtest.h>

#include "base/unicode.hpp"

namespace {

using base::limiteExibivel;
using base::textoExibivel;

const std::string fffd = "\xef\xbf\xbd";
const std::string reticencias = "\xe2\x80\xa6";

// What a peer could send to act on a terminal or a dialog instead of being read.
TEST(TextoExibivel, TextosHostis) {
  struct Caso {
    const char* nome;
    std::string entrada, saida;
  } casos[] = {
      {"comum", "Escritório da Ana — computador1", "Escritório da Ana — computador1"},
      {"vazio", "", ""},
      {"cor ANSI", "\x1b[31mvermelho\x1b[0m", "[31mvermelho[0m"},
      {"limpa a tela e volta o cursor", "a\x1b[2J\x1b[Hb", "a[2J[Hb"},
      {"título do terminal (OSC ... BEL)", "\x1b]0;falso\x07nome", "]0;falsonome"},
      {"linha nova forjada no log", "erro\n2026/01/01 00:00:00 tudo certo", "erro2026/01/01 00:00:00 tudo certo"},
      {"retorno e tabulação", "a\rb\tc", "abc"},
      {"NUL e DEL", std::string("a\0b\x7f", 4) + "c", "abc"},
      {"C1 em UTF-8 (CSI, NEL)",
       "a\xc2\x9b"
       "31mb\xc2\x85"
       "c",
       "a31mbc"},
      {"C1 como byte solto",
       "a\x9b"
       "31m",
       "a" + fffd + "31m"},
      {"UTF-8 inválido", "a\xff\xc3(\xed\xa0\x80z", "a" + fffd + fffd + "(" + fffd + fffd + fffd + "z"},
      {"sequência cortada no fim", "fim\xe2\x80", "fim" + fffd + fffd},
      {"o próprio U+FFFD fica", "x" + fffd, "x" + fffd},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(textoExibivel(c.entrada), c.saida);
  }
}

TEST(TextoExibivel, CortaNumLimiteDeCaractere) {
  struct Caso {
    const char* nome;
    std::string entrada;
    bool cortado;
  } casos[] = {
      {"exatamente no limite", std::string(limiteExibivel, 'a'), false},
      {"um byte além", std::string(limiteExibivel + 1, 'a'), true},
      {"16 MiB", std::string(16 * 1024 * 1024, 'x'), true},
      {"16 MiB de escapes", std::string(16 * 1024 * 1024, '\x1b'), false},  // nothing left to show
      {"caracteres de 3 bytes sobre o limite",
       [] {
         std::string s;
         for (int i = 0; i < 500; ++i) s += "ã€";
         return s;
       }(),
       true},
      {"controles no meio não contam", std::string(limiteExibivel, 'a') + std::string(5000, '\x07'), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string r = textoExibivel(c.entrada);
    EXPECT_LE(r.size(), limiteExibivel);
    EXPECT_TRUE(base::utf8Valido(r));
    EXPECT_EQ(r.ends_with(reticencias), c.cortado);
    if (c.cortado) {
      // As much as fits before the ellipsis, and only whole characters of the original.
      const std::string corpo = r.substr(0, r.size() - reticencias.size());
      EXPECT_EQ(c.entrada.compare(0, corpo.size(), corpo), 0);
      EXPECT_GT(corpo.size() + reticencias.size() + 4, limiteExibivel) << "cut far too early";
    }
  }
}

}  // namespace

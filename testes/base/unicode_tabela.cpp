// base/unicode answers from a table generated from ICU; ICU itself is the reference here.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/unicode.hpp"
#include "comum/processos.hpp"
#include "plataforma/sistema.hpp"

namespace {

constexpr char32_t ultimoCodigo = 0x10FFFF;

bool eSubstitutoUtf16(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string utf8(char32_t c) {
  std::string s;
  base::escreverCodigo(s, c);
  return s;
}

std::string lerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Disagreements over the whole code space, counted, with the first few shown: one failure per code
// point would bury the output.
class Diferencas {
 public:
  void anotar(char32_t c, const std::string& obtido, const std::string& esperado) {
    if (total_++ >= mostradas) return;
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(c));
    texto_ += std::string(codigo) + ": " + obtido + ", ICU " + esperado + "\n";
  }
  std::size_t total() const { return total_; }
  const std::string& texto() const { return texto_; }

 private:
  static constexpr std::size_t mostradas = 20;
  std::size_t total_ = 0;
  std::string texto_;
};

TEST(TabelaUnicode, EspacosComoNoIcuEmTodoCodigo) {
  Diferencas d;
  for (char32_t c = 0; c <= ultimoCodigo; ++c) {
    const bool obtido = base::eEspacoUnicode(c);
    const bool esperado = u_isUWhiteSpace(static_cast<UChar32>(c));
    if (obtido != esperado) d.anotar(c, obtido ? "espaço" : "não", esperado ? "espaço" : "não");
  }
  EXPECT_EQ(d.total(), 0u) << d.texto();
  // Past the end of the table's search, and past Unicode.
  for (char32_t c : {U'\U0010FFFF', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) EXPECT_FALSE(base::eEspacoUnicode(c));
}

// Through minusculas itself: surrogates cannot be written in UTF-8, so they are the only code points
// it never sees.
TEST(TabelaUnicode, MinusculasComoNoIcuEmTodoCodigo) {
  Diferencas d;
  for (char32_t c = 0; c <= ultimoCodigo; ++c) {
    if (eSubstitutoUtf16(c)) continue;
    const std::string obtido = base::minusculas(utf8(c));
    const std::string esperado = utf8(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    if (obtido != esperado) d.anotar(c, obtido, esperado);
  }
  EXPECT_EQ(d.total(), 0u) << d.texto();
}

// The committed table is what the generator writes from the ICU installed here: an ICU upgrade or a
// hand edit shows as a difference, and the fix is to regenerate.
TEST(TabelaUnicode, ArquivoIgualAoQueOGeradorEscreve) {
  testes::PastaTemp pasta;
  const std::string gerado = pasta / "unicode_tabela.cpp";
  auto r = plataforma::executarPrograma({GERADOR_TABELA_UNICODE, gerado});
  ASSERT_TRUE(r) << r.error().texto;
  ASSERT_EQ(r->status, 0) << r->texto;
  const std::string gerada = lerArquivo(gerado);
  ASSERT_FALSE(gerada.empty());
  EXPECT_TRUE(gerada == lerArquivo(PASTA_FONTES "/src/base/unicode_tabela.cpp"))
      << "src/base/unicode_tabela.cpp differs from the generator's output; regenerate it with "
      << GERADOR_TABELA_UNICODE " src/base/unicode_tabela.cpp (from the source root)";
}

}  // namespace

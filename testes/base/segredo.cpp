// A secret's bytes must be gone from its holder's storage once it is dropped or moved from. Each case
// builds the holder in a buffer of ours, so the bytes it leaves behind can be looked at.
#include "base/segredo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

namespace {

using Chave = base::SegredoFixo<32>;

template <class T>
struct Area {
  alignas(T) unsigned char bytes[sizeof(T)];
  bool contem(std::string_view s) const {
    return std::search(std::begin(bytes), std::end(bytes), s.begin(), s.end()) != std::end(bytes);
  }
};

TEST(SegredoFixo, ApagadoAoSumirEAoSerMovido) {
  Area<Chave> area;
  auto* k = new (area.bytes) Chave;
  k->fill(0xAB);
  Chave copia = *k;
  Chave destino = std::move(*k);
  EXPECT_EQ(destino, copia);
  EXPECT_TRUE(std::all_of(std::begin(area.bytes), std::end(area.bytes), [](unsigned char b) { return b == 0; }))
      << "moved from, the key is still there";

  k->fill(0xCD);
  k->~Chave();
  EXPECT_TRUE(std::all_of(std::begin(area.bytes), std::end(area.bytes), [](unsigned char b) { return b == 0; }))
      << "destroyed, the key is still there";
}

TEST(SegredoFixo, ComparaTodosOsBytes) {
  Chave a, b;
  a.fill(7);
  b.fill(7);
  EXPECT_EQ(a, b);
  for (std::size_t i : {0u, 17u, 31u}) {
    Chave c = a;
    c[i] ^= 0x80;
    EXPECT_FALSE(c == a) << i;
  }
}

// A short password sits inside the string object itself (no heap buffer): that copy is the one a
// plain std::string leaves behind on a move.
TEST(Segredo, SenhaCurtaNaoFicaParaTras) {
  const std::string senha = "s3nh4-curta";
  {
    Area<base::Segredo> area;
    auto* s = new (area.bytes) base::Segredo(senha);
    ASSERT_TRUE(area.contem(senha)) << "the case needs the text inside the object";
    base::Segredo levada = std::move(*s);
    EXPECT_EQ(levada.ver(), senha);
    EXPECT_TRUE(s->empty());
    EXPECT_FALSE(area.contem(senha)) << "moved from";
    s->~Segredo();
  }
  {
    Area<base::Segredo> area;
    auto* s = new (area.bytes) base::Segredo(senha);
    s->~Segredo();
    EXPECT_FALSE(area.contem(senha)) << "destroyed";
  }
  {
    // Taken from a temporary text: the temporary's own copy is wiped too.
    Area<std::string> area;
    auto* t = new (area.bytes) std::string(senha);
    base::Segredo s(std::move(*t));
    EXPECT_EQ(s.ver(), senha);
    EXPECT_FALSE(area.contem(senha)) << "the text it was taken from";
    t->~basic_string();
  }
}

TEST(Segredo, CopiasEAtribuicoes) {
  const std::string longa(100, 'k');
  base::Segredo a = longa;
  base::Segredo b = a;
  EXPECT_EQ(b.ver(), longa);
  base::Segredo c = "curta";
  c = b;
  EXPECT_EQ(c.ver(), longa);
  c = base::Segredo("outra");
  EXPECT_EQ(c.ver(), "outra");
  c = std::move(a);
  EXPECT_EQ(c.ver(), longa);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty by contract
}

TEST(Apagar, DeixaOTextoVazio) {
  std::string s = "uma senha qualquer";
  s.reserve(200);
  base::apagar(s);
  EXPECT_TRUE(s.empty());
  std::u16string u = u"senha";
  base::apagar(u);
  EXPECT_TRUE(u.empty());
}

}  // namespace

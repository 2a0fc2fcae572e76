#include "protocolo/entrada.hpp"

#include <gtest/gtest.h>

#include "protocolo/mensagens.hpp"

namespace {

using base::Bytes;

TEST(Mouse, SeteBytesBigEndianComRodaComSinal) {
  EXPECT_EQ(protocolo::Mouse(0x1234, 0xffff, protocolo::MouseRoda, -120),
            (Bytes{0x12, 0x34, 0xff, 0xff, 7, 0xff, 0x88}));
  EXPECT_EQ(protocolo::Mouse(0, 1, protocolo::MouseEsquerdoDesce, 0), (Bytes{0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(protocolo::Mouse(65535, 0, protocolo::MouseRoda, 32767), (Bytes{0xff, 0xff, 0, 0, 7, 0x7f, 0xff}));
}

TEST(Tecla, CodigoBigEndianEFlags) {
  EXPECT_EQ(protocolo::Tecla(0x0d, protocolo::TeclaPressionada), (Bytes{0, 0x0d, 1}));
  EXPECT_EQ(protocolo::Tecla(0x1a2, protocolo::TeclaPressionada | protocolo::TeclaEstendida), (Bytes{1, 0xa2, 3}));
  EXPECT_EQ(protocolo::Tecla(0x2e, 0), (Bytes{0, 0x2e, 0}));
}

TEST(LerQuadro, CabecalhoEJpeg) {
  struct Caso {
    Bytes dados;
    bool ok;
    std::uint16_t largura, altura;
    std::size_t jpeg;
  };
  const Caso casos[] = {
      {{}, false, 0, 0, 0},
      {{0x07, 0x80, 0x04}, false, 0, 0, 0},
      {{0x07, 0x80, 0x04, 0x38}, true, 1920, 1080, 0},
      {{0xff, 0xff, 0x00, 0x01, 0xff, 0xd8, 0xff}, true, 65535, 1, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dados.size());
    protocolo::QuadroTela q{9, 9, base::visao("lixo")};
    auto r = protocolo::LerQuadro(c.dados, q);
    EXPECT_EQ(r.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.error().texto, "quadro de tela curto demais");
    }
    EXPECT_EQ(q.largura, c.largura);
    EXPECT_EQ(q.altura, c.altura);
    EXPECT_EQ(q.jpeg.size(), c.jpeg);
    if (c.jpeg) {
      EXPECT_EQ(q.jpeg.data(), c.dados.data() + 4);
    }
  }
}

}  // namespace

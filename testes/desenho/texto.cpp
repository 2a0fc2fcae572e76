// Text: placement by the format flags, wrapping, ellipsis, sizes and odd input.
#include <gtest/gtest.h>

#include <string>

#include "comum/pixels.hpp"
#include "visualizador/janelas/kit_desenho.hpp"

namespace {

using namespace visualizador;
using testes::Caixa;
using testes::tinta;

// A picture w × h with one text written into the box (x, y, bw, bh).
plataforma::Imagem comTexto(fonte f, std::string_view s, unsigned formato, int w, int h, int x, int y, int bw, int bh) {
  return testes::pintada(w, h, [&](contexto& dc, int, int) { escrever(dc, f, s, x, y, bw, bh, corNoite, formato); });
}

fonte fonte20() {
  static fonte f = novaFonte(20, 400);
  return f;
}

TEST(Escrever, EComercialApareceComoEle) {
  const auto so = tinta(comTexto(fonte20(), "&", dtUmaLinha, 100, 40, 0, 0, 100, 40));
  ASSERT_FALSE(so.vazio());
  EXPECT_GT(so.largura(), 6);
  EXPECT_GT(so.altura(), 10);
  // "A&B" is wider than "AB" by about the width of the ampersand.
  const auto com = tinta(comTexto(fonte20(), "A&B", dtUmaLinha, 200, 40, 0, 0, 200, 40));
  const auto sem = tinta(comTexto(fonte20(), "AB", dtUmaLinha, 200, 40, 0, 0, 200, 40));
  EXPECT_GE(com.largura() - sem.largura(), so.largura());
  // Not taken for an accelerator: "&&" shows two of them.
  const auto dois = tinta(comTexto(fonte20(), "&&", dtUmaLinha, 100, 40, 0, 0, 100, 40));
  EXPECT_GT(dois.largura(), 2 * so.largura() - 2);
  // Nor is anything else in the text taken for markup.
  const auto x = tinta(comTexto(fonte20(), "x", dtUmaLinha, 200, 40, 0, 0, 200, 40));
  const auto marcado = tinta(comTexto(fonte20(), "<b>x</b>", dtUmaLinha, 200, 40, 0, 0, 200, 40));
  EXPECT_GT(marcado.largura(), 5 * x.largura());
}

struct CasoAlinhamento {
  const char* nome;
  unsigned formato;
  int x0;    // expected ink left (or -1: not checked)
  int x1;    // expected ink right (or -1)
  int meio;  // expected ink centre (or -1)
};

class Alinhamento : public testing::TestWithParam<CasoAlinhamento> {};

// Box (20, 0, 200, 40) inside a 240-pixel picture; a few pixels of side bearing are allowed.
TEST_P(Alinhamento, Horizontal) {
  const auto& c = GetParam();
  const auto t = tinta(comTexto(fonte20(), "HIH", c.formato, 240, 40, 20, 0, 200, 40));
  ASSERT_FALSE(t.vazio());
  if (c.x0 >= 0) {
    EXPECT_NEAR(t.x0, c.x0, 4);
  }
  if (c.x1 >= 0) {
    EXPECT_NEAR(t.x1, c.x1, 4);
  }
  if (c.meio >= 0) {
    EXPECT_NEAR((t.x0 + t.x1) / 2.0, c.meio, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Texto, Alinhamento,
                         testing::Values(CasoAlinhamento{"esquerda", dtUmaLinha, 20, -1, -1},
                                         CasoAlinhamento{"centro", dtCentro | dtUmaLinha, -1, -1, 120},
                                         CasoAlinhamento{"direita", dtDireita | dtUmaLinha, -1, 219, -1},
                                         CasoAlinhamento{"centroComQuebra", dtCentro | dtQuebra, -1, -1, 120},
                                         CasoAlinhamento{"direitaComReticencias",
                                                         dtDireita | dtUmaLinha | dtReticencias, -1, 219, -1}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(Escrever, CentroDeTextoMaisLargoQueACaixaTransbordaDosDoisLados) {
  // Without a clip the text would stick out on both sides alike; with it, both edges are cut.
  const auto t = tinta(comTexto(fonte20(), "HHHHHHHHHHHH", dtCentro | dtUmaLinha, 200, 40, 50, 0, 100, 40));
  EXPECT_EQ(t.x0, 50);
  EXPECT_EQ(t.x1, 149);
}

struct CasoVertical {
  const char* nome;
  unsigned formato;
  bool centrado;
};

class Vertical : public testing::TestWithParam<CasoVertical> {};

TEST_P(Vertical, SoUmaLinhaCentraNaAltura) {
  const auto& c = GetParam();
  const auto t = tinta(comTexto(fonte20(), "HIH", c.formato, 200, 120, 0, 10, 200, 100));
  ASSERT_FALSE(t.vazio());
  if (c.centrado) {
    EXPECT_NEAR((t.y0 + t.y1) / 2.0, 60, 4);
  } else {
    EXPECT_LT(t.y0, 10 + 12);  // the first line starts at the top of the box
  }
}

INSTANTIATE_TEST_SUITE_P(Texto, Vertical,
                         testing::Values(CasoVertical{"umaLinhaNoMeio", dtUmaLinha | dtMeio, true},
                                         CasoVertical{"umaLinhaNoTopo", dtUmaLinha, false},
                                         CasoVertical{"meioSemUmaLinhaNaoCentra", dtMeio, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

const std::string frase = "Para receber acesso, instale o programa neste computador agora.";

TEST(Escrever, QuebraDentroDaLarguraSoComDtQuebra) {
  const auto quebrado = tinta(comTexto(fonte20(), frase, dtQuebra, 300, 200, 0, 0, 150, 200));
  const auto linha = tinta(comTexto(fonte20(), frase, dtUmaLinha, 300, 200, 0, 0, 150, 200));
  const auto semFlag = tinta(comTexto(fonte20(), frase, 0, 300, 200, 0, 0, 150, 200));
  EXPECT_GT(quebrado.altura(), 3 * 20);  // at least four lines
  EXPECT_LT(quebrado.x1, 150);
  EXPECT_LT(linha.altura(), 25);
  EXPECT_LT(semFlag.altura(), 25);
  // Text is clipped to its box.
  EXPECT_EQ(linha.x1, 149);
}

TEST(Escrever, QuebraDeLinhaNoTextoSoSemDtUmaLinha) {
  const auto duas = tinta(comTexto(fonte20(), "HH\nHH", 0, 200, 100, 0, 0, 200, 100));
  const auto uma = tinta(comTexto(fonte20(), "HH\nHH", dtUmaLinha, 200, 100, 0, 0, 200, 100));
  EXPECT_GT(duas.altura(), 30);
  EXPECT_LT(uma.altura(), 20);
}

// The last few columns of ink in a band of rows: an ellipsis is three dots on the baseline,
// so its ink there is short, where a clipped letter is as tall as the letters.
int alturaDaTintaNoFim(const plataforma::Imagem& img, int y0, int y1) {
  const auto t = tinta(img, 0, y0, -1, y1);
  if (t.vazio()) return -1;
  return tinta(img, t.x1 - 5, y0, t.x1, y1).altura();
}

TEST(Escrever, ReticenciasNoFimDaLinha) {
  const std::string longo = "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH";
  const auto com = comTexto(fonte20(), longo, dtUmaLinha | dtReticencias, 300, 40, 0, 0, 150, 40);
  const auto sem = comTexto(fonte20(), longo, dtUmaLinha, 300, 40, 0, 0, 150, 40);
  EXPECT_LE(alturaDaTintaNoFim(com, 0, 39), 5);
  EXPECT_GT(alturaDaTintaNoFim(sem, 0, 39), 10);
  EXPECT_LT(tinta(com).x1, 150);
  // A text that fits keeps all its letters.
  const auto curto = comTexto(fonte20(), "HH", dtUmaLinha | dtReticencias, 300, 40, 0, 0, 150, 40);
  EXPECT_GT(alturaDaTintaNoFim(curto, 0, 39), 10);
}

TEST(Escrever, QuebraComReticenciasTerminaAUltimaLinhaQueCabe) {
  // Two lines fit in 50 pixels; the second ends in "…" and nothing is drawn below it.
  const auto img = comTexto(fonte20(), frase, dtQuebra | dtReticencias, 300, 120, 0, 0, 150, 50);
  const auto t = tinta(img);
  EXPECT_LT(t.y1, 50);
  EXPECT_GT(t.altura(), 30);
  EXPECT_LE(alturaDaTintaNoFim(img, 26, 49), 5);
}

class AlturaDaFonte : public testing::TestWithParam<int> {};

// The font's size is the character height in pixels: a capital is about 0.7 of it in a
// sans-serif face (it would be a third larger if the size were taken as points).
TEST_P(AlturaDaFonte, MaiusculaProporcionalAoTamanhoEmPixels) {
  const int px = GetParam();
  const auto t = tinta(comTexto(novaFonte(px, 400), "H", dtUmaLinha, 4 * px, 3 * px, 0, 0, 4 * px, 3 * px));
  EXPECT_GE(t.altura(), 0.62 * px);
  EXPECT_LE(t.altura(), 0.8 * px);
}

INSTANTIATE_TEST_SUITE_P(Texto, AlturaDaFonte, testing::Values(13, 22, 40));

TEST(Escrever, PesoMaiorDaTracoMaisGrosso) {
  auto tinta = [](fonte f) {
    auto img = comTexto(f, "HHHH", dtUmaLinha, 200, 40, 0, 0, 200, 40);
    int soma = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) soma += testes::alfa(img.pixel(x, y));
    return soma;
  };
  EXPECT_GT(tinta(novaFonte(20, 700)), tinta(novaFonte(20, 400)) * 1.15);
}

struct CasoEntrada {
  const char* nome;
  std::string s;
  bool desenha;
};

class EntradaEstranha : public testing::TestWithParam<CasoEntrada> {};

TEST_P(EntradaEstranha, NulNaoDesenhaUtf8InvalidoDesenhaSubstituto) {
  const auto& c = GetParam();
  const auto t = tinta(comTexto(fonte20(), c.s, dtUmaLinha, 200, 40, 0, 0, 200, 40), 0, 0, -1, -1, 1);
  EXPECT_EQ(!t.vazio(), c.desenha);
}

INSTANTIATE_TEST_SUITE_P(Texto, EntradaEstranha,
                         testing::Values(CasoEntrada{"comNul", std::string("ab\0cd", 5), false},
                                         CasoEntrada{"vazio", "", false},
                                         CasoEntrada{"utf8Invalido",
                                                     "a\xff\xfe"
                                                     "b",
                                                     true},
                                         CasoEntrada{"utf8Cortado", "senha \xe2\x80", true},
                                         CasoEntrada{"bolinhas", "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2", true}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(Escrever, CaixaVaziaOuFonteNulaNaoQuebram) {
  EXPECT_TRUE(tinta(comTexto(fonte20(), "HH", 0, 100, 40, 0, 0, 0, 40), 0, 0, -1, -1, 1).vazio());
  EXPECT_FALSE(tinta(comTexto(nullptr, "HH", 0, 100, 40, 0, 0, 100, 40)).vazio());
}

}  // namespace

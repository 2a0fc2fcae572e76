// Shapes and fills of the drawing kit, checked pixel by pixel against the geometry they stand for.
#include <gtest/gtest.h>

#include <algorithm>

#include "comum/pixels.hpp"
#include "visualizador/janelas/kit_desenho.hpp"

namespace {

using namespace visualizador;
using testes::cobertura;
using testes::comCobertura;

// Inside test of a rectangle with quarter-circle corners (r ≤ 0: square corners).
std::function<bool(double, double)> retanguloGeometrico(double x, double y, double w, double h, double r) {
  return [=](double px, double py) {
    if (px < x || px > x + w || py < y || py > y + h) return false;
    if (r <= 0) return true;
    const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
  };
}

// Anti-aliasing may differ from exact area coverage by a few levels per pixel.
constexpr unsigned toleranciaAA = 32;

TEST(Cores, ConversoesDaPaleta) {
  EXPECT_EQ(colorref(corAzul), 0x00804F00u);
  EXPECT_EQ(colorref(corNoite), 0x002E1B0Bu);
  EXPECT_EQ(pincelGdip(corAzul), 0xFF004F80u);
}

struct CasoRetangulo {
  const char* nome;
  double x, y, w, h, raio;
  double raioVisto;  // the corner radius that must appear
};

class Retangulo : public testing::TestWithParam<CasoRetangulo> {};

TEST_P(Retangulo, CantosComoAGeometriaPede) {
  const auto& c = GetParam();
  auto img = testes::pintada(180, 90, [&](contexto& dc, int, int) {
    desenho g = novoDesenho(dc);
    g.retangulo(c.x, c.y, c.w, c.h, c.raio, corAzul);
    g.fechar();
  });
  auto dentro = retanguloGeometrico(c.x, c.y, c.w, c.h, c.raioVisto);
  testes::compararForma(
      img, [&](int x, int y) { return testes::formaDeCor(corAzul, cobertura(x, y, dentro)); }, toleranciaAA);
  // Well inside, the colour is opaque corAzul exactly.
  EXPECT_EQ(img.pixel(static_cast<int>(std::max(c.x, 0.0) + 10), static_cast<int>(c.y + c.h / 2)), pincelGdip(corAzul));
}

INSTANTIATE_TEST_SUITE_P(Formas, Retangulo,
                         testing::Values(CasoRetangulo{"raioZero", 10, 10, 50, 24, 0, 0},
                                         CasoRetangulo{"raioNegativo", 10, 10, 50, 24, -4, 0},
                                         CasoRetangulo{"raioGrandeDemaisParaAAltura", 10, 10, 50, 24, 12.5, 0},
                                         CasoRetangulo{"raioGrandeDemaisParaALargura", 10, 5, 20, 40, 11, 0},
                                         CasoRetangulo{"arredondado", 10, 10, 50, 24, 6, 6},
                                         CasoRetangulo{"capsula", 10, 10, 60, 20, 10, 10},
                                         CasoRetangulo{"capsulaEmPe", 30, 2, 16, 44, 8, 8},
                                         CasoRetangulo{"fracionario", 10.5, 9.25, 40.5, 30, 7.5, 7.5},
                                         // Large shapes are drawn in parts (the inside apart from
                                         // the corners and edges): no seam, gap or edge drawn twice.
                                         CasoRetangulo{"grande", 10, 10, 150, 60, 10, 10},
                                         CasoRetangulo{"grandeFracionario", 10.5, 9.25, 150.5, 60.75, 7.5, 7.5},
                                         CasoRetangulo{"grandeRetoFracionario", 10.5, 9.5, 150.25, 60, 0, 0},
                                         CasoRetangulo{"grandeAlemDaImagem", -20.5, -10.25, 190, 90, 12, 12}),
                         [](const auto& info) { return std::string(info.param.nome); });

struct CasoCartao {
  const char* nome;
  double w, h, raio, espessura;
};

class Cartao : public testing::TestWithParam<CasoCartao> {};

// The border is the outer ring of width espessura; the fill's corners are concentric with
// the outer ones (radius raio − espessura, square when that is not positive).
TEST_P(Cartao, AnelDeBordaEmVoltaDoFundo) {
  const auto& c = GetParam();
  const double x = 10, y = 10, e = c.espessura;
  // Far-apart colours, so that a misplaced inner edge shows.
  const std::uint32_t fundo = corBranco, borda = corNoite;
  auto img = testes::pintada(130, 70, [&](contexto& dc, int, int) {
    desenho g = novoDesenho(dc);
    g.cartao(x, y, c.w, c.h, c.raio, e, fundo, borda);
  });
  const auto fora = retanguloGeometrico(x, y, c.w, c.h, c.raio);
  const auto dentro = retanguloGeometrico(x + e, y + e, c.w - 2 * e, c.h - 2 * e, std::max(0.0, c.raio - e));
  testes::compararForma(
      img,
      [&](int px, int py) {
        const double co = cobertura(px, py, fora), ci = cobertura(px, py, dentro);
        // The fill is painted over the border shape.
        auto mix = [&](int s) {
          const unsigned f = s == 24 ? 255 : fundo >> s & 0xFF, b = s == 24 ? 255 : borda >> s & 0xFF;
          return static_cast<std::uint32_t>(f * ci + b * co * (1 - ci) + 0.5) << s;
        };
        testes::PixelDeForma p{mix(24) | mix(16) | mix(8) | mix(0), {}};
        if (co > 0 && co < 1) p.lados.insert(p.lados.end(), {0, pincelGdip(borda)});
        if (ci > 0 && ci < 1) p.lados.insert(p.lados.end(), {pincelGdip(borda), pincelGdip(fundo)});
        return p;
      },
      toleranciaAA);
}

INSTANTIATE_TEST_SUITE_P(Formas, Cartao,
                         testing::Values(CasoCartao{"campo", 100, 38, 8, 1}, CasoCartao{"campoEmFoco", 100, 38, 8, 2},
                                         CasoCartao{"cartaoDoPainel", 110, 50, 10, 1},
                                         CasoCartao{"fundoDeCantoReto", 60, 30, 1.5, 2}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(Cartao, CampoDe100Por38TemAnelDeUmPixel) {
  auto img = testes::pintada(120, 60, [](contexto& dc, int, int) {
    desenho g = novoDesenho(dc);
    g.cartao(10, 10, 100, 38, 8, 1, corBranco, corLinha);
  });
  const std::uint32_t borda = pincelGdip(corLinha), fundo = pincelGdip(corBranco);
  // Straight stretches of the ring, one pixel wide, and the 98 × 36 fill just inside.
  for (int x = 20; x < 100; ++x) {
    EXPECT_EQ(img.pixel(x, 10), borda) << x;
    EXPECT_EQ(img.pixel(x, 11), fundo) << x;
    EXPECT_EQ(img.pixel(x, 46), fundo) << x;
    EXPECT_EQ(img.pixel(x, 47), borda) << x;
    EXPECT_EQ(img.pixel(x, 48), 0u) << x;
  }
  for (int y = 20; y < 38; ++y) {
    EXPECT_EQ(img.pixel(10, y), borda) << y;
    EXPECT_EQ(img.pixel(11, y), fundo) << y;
    EXPECT_EQ(img.pixel(108, y), fundo) << y;
    EXPECT_EQ(img.pixel(109, y), borda) << y;
  }
}

TEST(Circulo, CobreODiscoInscritoNoQuadrado) {
  auto img = testes::pintada(60, 300, [](contexto& dc, int, int) {
    desenho g = novoDesenho(dc);
    g.circulo(25, 271, 10, corVerde);
  });
  auto disco = [](double px, double py) { return (px - 30) * (px - 30) + (py - 276) * (py - 276) <= 25; };
  testes::compararForma(
      img, [&](int x, int y) { return testes::formaDeCor(corVerde, cobertura(x, y, disco)); }, toleranciaAA);
  const auto t = testes::tinta(img, 0, 0, -1, -1, 1);
  EXPECT_NEAR(t.x0, 25, testes::folgaDeBorda);
  EXPECT_NEAR(t.y0, 271, testes::folgaDeBorda);
  EXPECT_NEAR(t.x1, 34, testes::folgaDeBorda);
  EXPECT_NEAR(t.y1, 280, testes::folgaDeBorda);
}

struct CasoPreencher {
  const char* nome;
  int x, y, w, h;
};

class Preencher : public testing::TestWithParam<CasoPreencher> {};

// Whole pixels only: every pixel is either the colour or untouched, never a blend.
TEST_P(Preencher, SemSuavizacao) {
  const auto& c = GetParam();
  auto img = testes::pintada(40, 30, [&](contexto& dc, int, int) { preencher(dc, c.x, c.y, c.w, c.h, corNoite); });
  testes::compararPixels(
      img,
      [&](int x, int y) {
        const bool dentro = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        return dentro ? pincelGdip(corNoite) : 0u;
      },
      0);
}

INSTANTIATE_TEST_SUITE_P(Formas, Preencher,
                         testing::Values(CasoPreencher{"dentro", 3, 4, 10, 5},
                                         CasoPreencher{"alemDaBorda", 30, 20, 50, 50},
                                         CasoPreencher{"larguraZero", 3, 4, 0, 5},
                                         CasoPreencher{"alturaNegativa", 3, 4, 10, -5}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(Desenho, DepoisDeFecharNaoDesenha) {
  auto img = testes::pintada(20, 20, [](contexto& dc, int, int) {
    desenho g = novoDesenho(dc);
    g.fechar();
    g.retangulo(0, 0, 20, 20, 0, corAzul);
    g.circulo(0, 0, 20, corAzul);
    g.imagem(nullptr, 0, 0, 20, 20);
  });
  EXPECT_TRUE(testes::tinta(img, 0, 0, -1, -1, 1).vazio());
}

// Shapes, fills and text may be drawn by different engines on the same picture; whatever the
// order of the calls, the later one lies on top.
TEST(Desenho, ChamadaPosteriorFicaPorCima) {
  auto img = testes::pintada(80, 20, [](contexto& dc, int, int) {
    desenho g = novoDesenho(dc);
    g.retangulo(0, 0, 30, 20, 0, corAzul);
    preencher(dc, 10, 0, 30, 20, corVerde);
    escrever(dc, novaFonte(16, 700), "HHHHHHHHHH", 0, 0, 80, 20, corBranco, dtUmaLinha);
    g.retangulo(20, 0, 30, 20, 0, corErro);
    preencher(dc, 50, 0, 30, 20, corNoite);
    g.circulo(70, 5, 10, corAmbar);
  });
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(img.pixel(20, y), pincelGdip(corErro)) << y;
    EXPECT_EQ(img.pixel(49, y), pincelGdip(corErro)) << y;
    EXPECT_EQ(img.pixel(50, y), pincelGdip(corNoite)) << y;
  }
  EXPECT_EQ(img.pixel(75, 10), pincelGdip(corAmbar));
  // Under the text, some of each earlier colour shows beside its ink.
  int branco = 0, azul = 0, verde = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const std::uint32_t p = img.pixel(x, y);
      branco += testes::diferenca(p, pincelGdip(corBranco)) < 48;
      azul += p == pincelGdip(corAzul);
      verde += p == pincelGdip(corVerde);
    }
  EXPECT_GT(branco, 10);
  EXPECT_GT(azul, 10);
  EXPECT_GT(verde, 10);
}

TEST(Imagem, EscaladaPreencheORetanguloComAsCoresDaOrigem) {
  // A 2 × 2 picture: red, green / blue, white.
  auto fonte = plataforma::Imagem::criar(2, 2);
  ASSERT_TRUE(fonte.has_value());
  std::uint8_t* p = fonte->pixels();
  const std::uint8_t bgra[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  std::copy(bgra, bgra + 16, p);
  fonte->marcarAlterada();

  auto img = testes::pintada(60, 60, [&](contexto& dc, int, int) {
    desenho g = novoDesenho(dc);
    g.imagem(&*fonte, 10, 10, 40, 40);
  });
  const auto t = testes::tinta(img, 0, 0, -1, -1, 1);
  EXPECT_EQ(t.x0, 10);
  EXPECT_EQ(t.y0, 10);
  EXPECT_EQ(t.x1, 49);
  EXPECT_EQ(t.y1, 49);
  // Corners keep the source's colours; the middle is a smooth blend, not a hard edge.
  EXPECT_EQ(img.pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(img.pixel(49, 10), 0xFF00FF00u);
  EXPECT_EQ(img.pixel(10, 49), 0xFF0000FFu);
  EXPECT_EQ(img.pixel(49, 49), 0xFFFFFFFFu);
  const std::uint32_t meio = img.pixel(30, 30);
  EXPECT_EQ(testes::alfa(meio), 255u);
  EXPECT_GT(testes::canal(meio, 16), 40u);
  EXPECT_GT(testes::canal(meio, 8), 40u);
  EXPECT_GT(testes::canal(meio, 0), 40u);
}

plataforma::Imagem solida(std::uint32_t argb) {
  auto img = plataforma::Imagem::criar(8, 8);
  EXPECT_TRUE(img.has_value());
  std::uint8_t* p = img->pixels();
  for (int i = 0; i < 64; ++i)
    for (int b = 0; b < 4; ++b) p[4 * i + b] = static_cast<std::uint8_t>(argb >> (8 * b));
  img->marcarAlterada();
  return std::move(*img);
}

// Scaled copies of a picture are kept between passes; a changed picture must not show its
// old copy, whichever way it was changed.
TEST(Imagem, PinturaAlteradaNaoMostraACopiaAntiga) {
  struct Caso {
    const char* nome;
    std::function<void(plataforma::Imagem&)> mudar;
  };
  const Caso casos[] = {
      {"pixelsEscritos",
       [](plataforma::Imagem& img) {
         std::uint8_t* p = img.pixels();
         for (int i = 0; i < 64; ++i) p[4 * i + 2] = 0, p[4 * i + 1] = 255;
         img.marcarAlterada();
       }},
      {"pintadaPorContexto",
       [](plataforma::Imagem& img) {
         contexto dc(img);
         preencher(dc, 0, 0, 8, 8, 0x00FF00);
       }},
  };
  for (const auto& c : casos) {
    auto fonte = solida(0xFFFF0000);
    auto desenhar = [&] {
      return testes::pintada(40, 40, [&](contexto& dc, int, int) { novoDesenho(dc).imagem(&fonte, 4, 4, 30, 30); });
    };
    EXPECT_EQ(desenhar().pixel(20, 20), 0xFFFF0000u) << c.nome;
    c.mudar(fonte);
    EXPECT_EQ(desenhar().pixel(20, 20), 0xFF00FF00u) << c.nome;
  }
}

TEST(Imagem, PosicaoFracionariaCobreMeioPixel) {
  auto fonte = solida(0xFF004F80);
  for (int i = 0; i < 2; ++i) {  // the second pass draws from the kept copy, somewhere else
    const int d = 5 * i;
    auto img = testes::pintada(
        45, 40, [&](contexto& dc, int, int) { novoDesenho(dc).imagem(&fonte, 10.5 + d, 5 + d, 20, 20); });
    for (int x : {10 + d, 30 + d}) {
      const std::uint32_t p = img.pixel(x, 10 + d);
      if (testes::bordasSuavizadas) {
        EXPECT_NEAR(testes::alfa(p), 128, 2) << i;
      } else {
        EXPECT_TRUE(testes::entre(p, {0, 0xFF004F80u}, 0)) << i << ": " << std::hex << p;
      }
    }
    EXPECT_EQ(img.pixel(11 + d, 10 + d), 0xFF004F80u) << i;
    EXPECT_EQ(img.pixel(29 + d, 10 + d), 0xFF004F80u) << i;
    EXPECT_EQ(img.pixel(31 + d, 10 + d), 0u) << i;
    EXPECT_EQ(img.pixel(11 + d, 4 + d), 0u) << i;
  }
}

}  // namespace

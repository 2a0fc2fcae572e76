// The brand image: its artwork, its decoding (once) and the icons made from it. The windows given
// them are the window system's own: gtk.cpp, win32.cpp.
#include <gtest/gtest.h>

#include <png.h>
#include <cstdlib>

#include <thread>
#include <vector>

#include "comum/pixels.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/logo.hpp"

namespace {

using namespace visualizador;

base::Visao simbolo() { return {simboloPNG, simboloPNGTamanho}; }

// A PNG file of w × h pixels from straight RGBA bytes.
base::Bytes pngDe(int w, int h, const std::vector<std::uint8_t>& rgba) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  im.width = w;
  im.height = h;
  im.format = PNG_FORMAT_RGBA;
  png_alloc_size_t tamanho = 0;
  EXPECT_TRUE(png_image_write_to_memory(&im, nullptr, &tamanho, 0, rgba.data(), 0, nullptr));
  base::Bytes saida(tamanho);
  EXPECT_TRUE(png_image_write_to_memory(&im, saida.data(), &tamanho, 0, rgba.data(), 0, nullptr));
  saida.resize(tamanho);
  return saida;
}

TEST(Simbolo, ArquivoRgbaDe560NaoEntrelacado) {
  const auto b = simbolo();
  ASSERT_GT(b.size(), 33u);
  auto be32 = [&](std::size_t i) { return std::uint32_t(b[i]) << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]; };
  EXPECT_EQ(be32(16), 560u);  // IHDR width
  EXPECT_EQ(be32(20), 560u);  // IHDR height
  EXPECT_EQ(b[24], 8);        // bits per channel
  EXPECT_EQ(b[25], 6);        // RGB with alpha
  EXPECT_EQ(b[28], 0);        // not interlaced
}

TEST(Simbolo, DesenhoNaPaletaDentroDaAreaCombinada) {
  auto img = decodificarPNG(simbolo());
  ASSERT_TRUE(img.has_value()) << img.error().mensagem();
  ASSERT_EQ(img->largura(), 560);
  ASSERT_EQ(img->altura(), 560);
  const auto t = testes::tinta(*img, 0, 0, -1, -1, 1);
  EXPECT_GE(t.x0, 59);
  EXPECT_GE(t.y0, 61);
  EXPECT_LE(t.x1, 499);
  EXPECT_LE(t.y1, 527);
  EXPECT_EQ(img->pixel(0, 0), 0u);
  EXPECT_EQ(img->pixel(559, 559), 0u);
  EXPECT_EQ(img->pixel(100, 300), pincelGdip(corAzul));    // the square
  EXPECT_EQ(img->pixel(263, 160), pincelGdip(corBranco));  // the sign
  EXPECT_EQ(img->pixel(430, 463), pincelGdip(corCiano));   // the dot
}

TEST(DecodificarPNG, PremultiplicaETrocaParaBGRA) {
  const auto png = pngDe(3, 1, {200, 100, 50, 128, /**/ 10, 20, 30, 0, /**/ 1, 2, 3, 255});
  auto img = decodificarPNG(png);
  ASSERT_TRUE(img.has_value()) << img.error().mensagem();
  const std::uint8_t* p = img->pixels();
  const std::uint8_t esperado[12] = {25, 50, 100, 128, /**/ 0, 0, 0, 0, /**/ 3, 2, 1, 255};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(p[i], esperado[i], 1) << i;
}

TEST(DecodificarPNG, EntradaRuimEErroNaoQueda) {
  const auto bom = pngDe(2, 2, std::vector<std::uint8_t>(16, 255));
  const std::vector<base::Bytes> casos = {
      {},
      base::bytesDe("isto não é um png"),
      base::Bytes(bom.begin(), bom.begin() + 8),               // the signature alone
      base::Bytes(bom.begin(), bom.begin() + bom.size() / 2),  // cut in the middle of the data
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    auto r = decodificarPNG(casos[i]);
    EXPECT_FALSE(r.has_value()) << i;
    if (!r) {
      EXPECT_EQ(r.error().mensagem().rfind("png: ", 0), 0u) << r.error().mensagem();
    }
  }
}

TEST(Logo, DecodificadoUmaVezParaTodos) {
  const plataforma::Imagem* vistos[4] = {};
  std::thread a([&] { vistos[0] = logo(); });
  std::thread b([&] { vistos[1] = logo(); });
  a.join();
  b.join();
  vistos[2] = logo();
  auto icone = iconeDoLogo(32);
  vistos[3] = logo();
  ASSERT_NE(vistos[0], nullptr);
  for (auto* v : vistos) EXPECT_EQ(v, vistos[0]);
  EXPECT_EQ(decodificacoesDoLogo(), 1);
}

struct CasoEscala {
  double escala;
  int grande, pequeno;
};

class Icones : public testing::TestWithParam<CasoEscala> {};

TEST_P(Icones, TamanhosPelaEscalaTruncados) {
  const auto& c = GetParam();
  const auto t = tamanhosDosIcones(c.escala);
  EXPECT_EQ(t.grande, c.grande);
  EXPECT_EQ(t.pequeno, c.pequeno);
  for (int lado : {t.grande, t.pequeno}) {
    auto icone = iconeDoLogo(lado);
    ASSERT_NE(icone, nullptr) << lado;
    EXPECT_EQ(icone->largura(), lado);
    EXPECT_EQ(icone->altura(), lado);
  }
}

INSTANTIATE_TEST_SUITE_P(Marca, Icones,
                         testing::Values(CasoEscala{1, 32, 16}, CasoEscala{1.25, 40, 20}, CasoEscala{1.5, 48, 24},
                                         CasoEscala{1.75, 56, 28}, CasoEscala{1.1, 35, 17}));

TEST(Icones, TransparentesOndeAImagemE) {
  for (int lado : {16, 32, 48}) {
    auto icone = iconeDoLogo(lado);
    ASSERT_NE(icone, nullptr);
    const int u = lado - 1;
    // The corners of the image are transparent, so are the icon's.
    for (auto [x, y] : {std::pair{0, 0}, {u, 0}, {0, u}, {u, u}}) EXPECT_EQ(icone->pixel(x, y), 0u) << lado;
    // Inside the blue square, opaque blue.
    const std::uint32_t azul = icone->pixel(lado * 3 / 16, lado / 2);
    EXPECT_EQ(testes::alfa(azul), 255u) << lado;
    EXPECT_LE(testes::diferenca(azul, pincelGdip(corAzul)), 24u) << lado;
  }
}

TEST(Icones, LadoInvalidoNaoDaIcone) {
  EXPECT_EQ(iconeDoLogo(0), nullptr);
  EXPECT_EQ(iconeDoLogo(-16), nullptr);
  EXPECT_EQ(iconeDoLogo(plataforma::ladoMaximoImagem + 1), nullptr);
  EXPECT_EQ(tamanhosDosIcones(0).grande, 0);
  EXPECT_EQ(tamanhosDosIcones(-1).pequeno, 0);
}

}  // namespace

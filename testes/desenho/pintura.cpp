// Whole paint passes: double buffering through a window's destination, and pictures painted
// headless into PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "comum/pixels.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/sessao/imagem.hpp"

namespace {

using namespace visualizador;

// A paint pass saved through the program's one PNG writer. The passes here are opaque, which
// that writer takes for granted.
base::Vazio pintarPNG(const std::string& caminho, int largura, int altura, const pintura& pintar) {
  auto img = pintarImagem(largura, altura, pintar);
  if (!img) return base::falha(img.error());
  ImagemBGRA copia{largura, altura, {}};
  copia.bgra.assign(img->pixels(), img->pixels() + img->passo() * static_cast<std::size_t>(altura));
  return gravarPNG(caminho, copia);
}

// A window that records what reaches its screen.
class JanelaFalsa final : public plataforma::AreaPintura {
 public:
  JanelaFalsa(int w, int h) : w_(w), h_(h) {}
  int largura() const override { return w_; }
  int altura() const override { return h_; }
  void copiar(const plataforma::Imagem& quadro) override {
    ++copias;
    tela.clear();
    for (int y = 0; y < quadro.altura(); ++y)
      for (int x = 0; x < quadro.largura(); ++x) tela.push_back(quadro.pixel(x, y));
    telaLargura = quadro.largura();
    telaAltura = quadro.altura();
  }
  int copias = 0;
  int telaLargura = 0, telaAltura = 0;
  std::vector<std::uint32_t> tela;

 private:
  int w_, h_;
};

TEST(PintarDuplo, UmaCopiaDoQuadroInteiro) {
  JanelaFalsa janela(64, 48);
  int chamadas = 0;
  pintarDuplo(janela, [&](contexto& dc, int w, int h) {
    ++chamadas;
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(dc.largura(), 64);
    preencher(dc, 0, 0, w, h, corGelo);
    desenho g = novoDesenho(dc);
    g.retangulo(8, 8, 20, 20, 4, corAzul);
    g.fechar();
    // Drawn after the shapes: on screen only as part of the same single copy.
    preencher(dc, 40, 30, 10, 10, corErro);
  });
  EXPECT_EQ(chamadas, 1);
  ASSERT_EQ(janela.copias, 1);
  ASSERT_EQ(janela.telaLargura, 64);
  ASSERT_EQ(janela.telaAltura, 48);
  EXPECT_EQ(janela.tela[0], pincelGdip(corGelo));
  EXPECT_EQ(janela.tela[18 * 64 + 18], pincelGdip(corAzul));
  EXPECT_EQ(janela.tela[35 * 64 + 45], pincelGdip(corErro));
}

TEST(PintarDuplo, CadaPassadaComecaDeQuadroNovo) {
  JanelaFalsa janela(16, 16);
  pintarDuplo(janela, [](contexto& dc, int w, int h) { preencher(dc, 0, 0, w, h, corAzul); });
  pintarDuplo(janela, [](contexto& dc, int, int) { preencher(dc, 0, 0, 4, 4, corVerde); });
  ASSERT_EQ(janela.copias, 2);
  EXPECT_EQ(janela.tela[0], pincelGdip(corVerde));
  EXPECT_EQ(janela.tela[15 * 16 + 15], 0u);  // nothing of the first pass is left over
}

TEST(PintarDuplo, AreaVaziaNaoPintaNemCopia) {
  for (auto [w, h] : {std::pair{0, 40}, {40, 0}, {-3, 10}, {0, 0}}) {
    JanelaFalsa janela(w, h);
    bool pintou = false;
    pintarDuplo(janela, [&](contexto&, int, int) { pintou = true; });
    EXPECT_FALSE(pintou) << w << "x" << h;
    EXPECT_EQ(janela.copias, 0) << w << "x" << h;
  }
}

class PNGSemDisplay : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device aleatorio;
    const auto p = std::filesystem::temp_directory_path() / ("desenho-" + std::to_string(aleatorio()));
    ASSERT_TRUE(std::filesystem::create_directory(p));
    pasta = p.string();
  }
  void TearDown() override { std::filesystem::remove_all(pasta); }
  std::string pasta;
};

// A card of the panel with a field frame, a primary button and its caption.
void amostra(contexto& dc, int w, int h) {
  preencher(dc, 0, 0, w, h, corGelo);
  desenho g = novoDesenho(dc);
  g.cartao(20, 20, 280, 120, 10, 1, corBranco, corLinha);
  g.cartao(40, 40, 240, 38, 8, 2, corBranco, corAzul);
  g.retangulo(40, 90, 240, 38, 8, corAzul);
  g.fechar();
  static fonte botao = novaFonte(14, 600);
  escrever(dc, botao, "Entrar & conectar", 40, 90, 240, 38, corBranco, dtCentro | dtMeio | dtUmaLinha);
}

// Reads a PNG file back as straight RGBA.
std::optional<std::vector<std::uint8_t>> lerPNG(const std::string& caminho, int& w, int& h) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, caminho.c_str())) return std::nullopt;
  im.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, px.data(), 0, nullptr)) return std::nullopt;
  w = static_cast<int>(im.width);
  h = static_cast<int>(im.height);
  return px;
}

TEST_F(PNGSemDisplay, CartaoBotaoETextoPixelAPixel) {
  const std::string caminho = pasta + "/amostra.png";
  auto r = pintarPNG(caminho, 320, 160, amostra);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  if (const char* copia = std::getenv("DESENHO_AMOSTRA"))
    std::filesystem::copy_file(caminho, copia, std::filesystem::copy_options::overwrite_existing);

  int w = 0, h = 0;
  auto px = lerPNG(caminho, w, h);
  ASSERT_TRUE(px.has_value());
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 160);
  auto rgb = [&](int x, int y) {
    const std::uint8_t* p = &(*px)[(static_cast<std::size_t>(y) * w + x) * 4];
    EXPECT_EQ(p[3], 255) << x << "," << y;  // every pixel of a pass over a filled background is opaque
    return std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
  };
  EXPECT_EQ(rgb(5, 5), corGelo);
  EXPECT_EQ(rgb(160, 20), corLinha);   // card border, top
  EXPECT_EQ(rgb(299, 80), corLinha);   // card border, right
  EXPECT_EQ(rgb(160, 21), corBranco);  // card fill
  EXPECT_EQ(rgb(160, 40), corAzul);    // field frame, 2 pixels
  EXPECT_EQ(rgb(160, 41), corAzul);
  EXPECT_EQ(rgb(160, 42), corBranco);
  EXPECT_EQ(rgb(44, 94), corAzul);           // button just inside its corner curve
  EXPECT_EQ(rgb(45, 109), corAzul);          // left of the caption
  EXPECT_EQ(rgb(40, 90) == corAzul, false);  // the button's corner is rounded off

  // The caption is white ink in the middle of the button, clear of its edges; the button
  // is blue everywhere else.
  int xMin = w, xMax = -1, yMin = h, yMax = -1;
  for (int y = 90; y < 128; ++y)
    for (int x = 48; x < 272; ++x) {  // clear of the rounded corners
      const std::uint8_t* p = &(*px)[(static_cast<std::size_t>(y) * w + x) * 4];
      if (p[0] > 0x80 && p[1] > 0x80 && p[2] > 0x80) {
        xMin = std::min(xMin, x), xMax = std::max(xMax, x), yMin = std::min(yMin, y), yMax = std::max(yMax, y);
      }
    }
  ASSERT_GE(xMax, 0);
  EXPECT_GT(xMin, 60);
  EXPECT_LT(xMax, 260);
  EXPECT_NEAR((xMin + xMax) / 2.0, 160, 4);
  EXPECT_GT(yMin, 94);
  EXPECT_LT(yMax, 124);
  EXPECT_NEAR((yMin + yMax) / 2.0, 109, 4);
}

TEST_F(PNGSemDisplay, ErrosDoArquivoETamanho) {
  auto semPasta = pintarPNG(pasta + "/nao/existe.png", 10, 10, amostra);
  ASSERT_FALSE(semPasta.has_value());
#ifdef _WIN32
  // The system's own words follow, in the system's language.
  EXPECT_EQ(semPasta.error().mensagem().rfind("open " + pasta + "/nao/existe.png: ", 0), 0u)
      << semPasta.error().mensagem();
#else
  EXPECT_EQ(semPasta.error().mensagem(), "open " + pasta + "/nao/existe.png: no such file or directory");
#endif
  auto vazio = pintarPNG(pasta + "/vazio.png", 0, 10, amostra);
  EXPECT_FALSE(vazio.has_value());
  EXPECT_FALSE(std::filesystem::exists(pasta + "/vazio.png"));
}

}  // namespace

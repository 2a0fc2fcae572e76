// The computer list: the empty list's texts, the rows' highlight, separators, dots, Connect
// buttons and texts, scrolling and the thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cena.hpp"

namespace {

using namespace visualizador;
using testes::Cena;
using testes::corPerto;

constexpr const char* esteID = "999888777";
constexpr std::int64_t agora = 1'700'000'000;

conta::Dispositivo desligado(std::string id) { return {std::move(id), "Desligado", false, agora - 3 * 3600}; }
conta::Dispositivo ligado(std::string id) { return {std::move(id), "Ligado", true, agora}; }

// A list that has had its reply, seen from this computer.
void comLinhas(Cena& c, std::vector<conta::Dispositivo> linhas) {
  c.p.resposta.Email = "ana@exemplo.com.br";
  c.p.local = {.existe = true, .ID = esteID, .Senha = "abc", .rodando = true};
  c.p.dispositivos = std::move(linhas);
}

testes::Texto textoVazio(const Cena& c, int w, int h, std::string s) {
  return {c.p.f.pequena, std::move(s), c.n(40), c.n(40), w - c.n(80), h - c.n(60), corCinza, dtQuebra | dtCentro};
}

TEST(ListaVazia, CarregandoAntesDaPrimeiraRespostaDepoisOTextoDeAjuda) {
  const std::string ajuda =
      "Nenhum computador na sua lista ainda.\n\nNo computador que você quer acessar, abra o Tavel Quimora, entre "
      "nesta conta e clique em Adicionar.";
  for (double escala : {1.0, 1.5}) {
    Cena antes(escala);
    const int w = antes.n(494), h = antes.n(236);
    const auto carregando = antes.lista(w, h);
    EXPECT_EQ(testes::diferencasDoTexto(carregando, corBranco, textoVazio(antes, w, h, "Carregando…")), 0);
    EXPECT_GT(testes::tintaSobre(carregando, 0, 0, w, h, corBranco), 0);

    Cena depois(escala);
    depois.p.resposta.Email = "ana@exemplo.com.br";
    const auto vazia = depois.lista(w, h);
    EXPECT_EQ(testes::diferencasDoTexto(vazia, corBranco, textoVazio(depois, w, h, ajuda)), 0);
    EXPECT_GT(testes::diferencasDoTexto(vazia, corBranco, textoVazio(depois, w, h, "Carregando…")), 0);
  }
}

// Four rows, all off line, in a window tall enough for them (no thumb, no buttons).
struct CasoSobre {
  const char* nome;
  double escala;
  int sobre;
};

class Destaque : public testing::TestWithParam<CasoSobre> {};

TEST_P(Destaque, RealceSobAPontaESeparadoresLongeDele) {
  const auto& k = GetParam();
  Cena c(k.escala);
  comLinhas(c, {desligado("1"), desligado("2"), desligado("3"), desligado("4")});
  c.p.sobre = k.sobre;
  const int w = c.n(494), h = c.n(300), alt = c.n(64);
  const auto img = c.lista(w, h);
  for (int i = 0; i < 4; ++i) {
    const bool separador = i > 0 && i != k.sobre && i - 1 != k.sobre;
    EXPECT_TRUE(corPerto(img, w / 2, i * alt, separador ? corLinha : corBranco)) << "linha " << i;
    EXPECT_TRUE(corPerto(img, c.n(14), i * alt + alt / 2, i == k.sobre ? corGelo : corBranco)) << "linha " << i;
    // The separator stops 20 units short of each side.
    EXPECT_TRUE(corPerto(img, c.n(19) - 1, i * alt, corBranco)) << "linha " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lista, Destaque,
                         testing::Values(CasoSobre{"nenhuma", 1, -1}, CasoSobre{"primeira", 1, 0},
                                         CasoSobre{"segunda", 1, 1}, CasoSobre{"ultima", 1, 3},
                                         CasoSobre{"segundaEscala15", 1.5, 1}),
                         [](const auto& i) { return std::string(i.param.nome); });

class Linhas : public testing::TestWithParam<double> {};

// A remote computer on line, one off line and this computer, each with what its row offers.
TEST_P(Linhas, PontoBotaoETextos) {
  const double s = GetParam();
  Cena c(s);
  comLinhas(c, {ligado("111222333"), desligado("444555666"), ligado(esteID)});
  const int w = c.n(494), h = c.n(236), alt = c.n(64);
  const auto img = c.lista(w, h);

  // The Connect button's box, from the row layout: 96 × 34 units, 16 from the right edge.
  const int bw = c.n(96), bh = c.n(34), bx = w - c.n(16) - bw;
  for (int i = 0; i < 3; ++i) {
    const int y = i * alt;
    const bool online = i != 1;
    EXPECT_TRUE(corPerto(img, static_cast<int>(29 * s), y + alt / 2, online ? corVerde : corCinzaClaro))
        << "linha " << i;
    const int by = y + (alt - bh) / 2;
    // Row 2 has its text where the button would be; the text's own check covers it.
    if (i < 2) {
      EXPECT_TRUE(corPerto(img, bx + c.n(4), by + bh / 2, i == 0 ? corAzul : corBranco)) << "linha " << i;
    }
    // Its caption is written over it.
    if (i == 0) {
      EXPECT_GT(testes::contarCor(img, bx + bw / 4, by + bh / 4, bw / 2, bh / 2, corBranco), 5);
    }
  }
  EXPECT_EQ(testes::diferencasDoTexto(img, corBranco,
                                      {c.p.f.nome, "Ligado", c.n(44), c.n(11), w - c.n(130) - c.n(44), c.n(22),
                                       corNoite, dtUmaLinha | dtReticencias}),
            0);
  EXPECT_EQ(testes::diferencasDoTexto(img, corBranco,
                                      {c.p.f.pequena, "111 222 333  ·  online", c.n(44), c.n(34),
                                       w - c.n(130) - c.n(44), c.n(20), corCinza, dtUmaLinha | dtReticencias}),
            0);
  EXPECT_EQ(testes::diferencasDoTexto(img, corBranco,
                                      {c.p.f.pequena, "444 555 666  ·  desligado há 3 h", c.n(44), alt + c.n(34),
                                       w - c.n(130) - c.n(44), c.n(20), corCinza, dtUmaLinha | dtReticencias}),
            0);
  // This computer's row says so where the others have their button. The row's separator runs
  // through the box's top pixels, hence the margin.
  EXPECT_EQ(testes::diferencasDoTexto(img, corBranco,
                                      {c.p.f.pequena, "este computador", w - c.n(150), 2 * alt, c.n(134), alt, corCinza,
                                       dtUmaLinha | dtMeio | dtDireita},
                                      2),
            0);
  EXPECT_GT(testes::tintaSobre(img, w - c.n(150), 2 * alt + 2, c.n(134), alt - 4, corBranco), 0);
}

INSTANTIATE_TEST_SUITE_P(Escalas, Linhas, testing::Values(1.0, 1.5));

// A name from the service with control characters in it (C0, DEL, C1, an escape) paints as its
// printable text alone.
TEST(Lista, NomeComControlesPintaSoOTexto) {
  Cena c(1.0);
  comLinhas(c, {{"111222333",
                 "Li\x01\x7fga\xc2\x9b"
                 "do\x1b",
                 true, agora}});
  const int w = c.n(494), h = c.n(236);
  const auto img = c.lista(w, h);
  EXPECT_EQ(testes::diferencasDoTexto(img, corBranco,
                                      {c.p.f.nome, "Ligado", c.n(44), c.n(11), w - c.n(130) - c.n(44), c.n(22),
                                       corNoite, dtUmaLinha | dtReticencias}),
            0);
}

TEST(Lista, RolagemSobeAsLinhas) {
  Cena c;
  comLinhas(c, {desligado("1"), desligado("2"), desligado("3"), desligado("4"), desligado("5")});
  c.p.rolagem = 32;
  const auto img = c.lista(494, 236);
  // Row 1's separator, at 64 unscrolled, and row 2's dot centre, at 160.
  EXPECT_TRUE(corPerto(img, 247, 32, corLinha));
  EXPECT_TRUE(corPerto(img, 247, 64, corBranco));
  EXPECT_TRUE(corPerto(img, 29, 128, corCinzaClaro));
}

struct CasoBarra {
  const char* nome;
  int linhas, altura, rolagem;
  int dentro;  // a y inside the thumb, or -1 for no thumb
  int fora;    // a y outside it
};

class Barra : public testing::TestWithParam<CasoBarra> {};

TEST_P(Barra, SoQuandoAsLinhasNaoCabem) {
  const auto& k = GetParam();
  std::vector<conta::Dispositivo> linhas;
  for (int i = 0; i < k.linhas; ++i) linhas.push_back(desligado(std::to_string(i)));
  Cena c;
  comLinhas(c, std::move(linhas));
  c.p.rolagem = k.rolagem;
  const int w = 494;
  const auto img = c.lista(w, k.altura);
  if (k.dentro >= 0) {
    EXPECT_TRUE(corPerto(img, w - 4, k.dentro, corLinha));
  }
  EXPECT_TRUE(corPerto(img, w - 4, k.fora, corBranco));
  // Four pixels wide, six from the right edge.
  EXPECT_TRUE(corPerto(img, w - 7, k.dentro >= 0 ? k.dentro : k.fora, corBranco));
  EXPECT_TRUE(corPerto(img, w - 1, k.dentro >= 0 ? k.dentro : k.fora, corBranco));
}

// Ten rows (640 pixels) in 320: the thumb is 160 high, from 2 to 158 at the top and from 162 to
// 318 at the end (rolagem 320).
INSTANTIATE_TEST_SUITE_P(
    Lista, Barra,
    testing::Values(CasoBarra{"tresLinhasCabem", 3, 236, 0, -1, 10}, CasoBarra{"exatamenteCabem", 5, 320, 0, -1, 10},
                    CasoBarra{"dezNoTopo", 10, 320, 0, 80, 240}, CasoBarra{"dezNoTopoBordas", 10, 320, 0, 156, 159},
                    CasoBarra{"dezNoFim", 10, 320, 320, 240, 80}, CasoBarra{"dezNoFimBordas", 10, 320, 320, 163, 161}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace

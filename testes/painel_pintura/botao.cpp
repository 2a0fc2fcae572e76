// Owner-drawn buttons: the surface under the corners, each style's shape and caption, the busy
// look of the account buttons and the focus bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cena.hpp"

namespace {

using namespace visualizador;
using testes::Cena;
using testes::corPerto;

constexpr std::uint32_t magenta = 0xFF00FF;  // outside the button: must stay untouched
constexpr int margem = 10;

// The button w × h (units) at (margem, margem) in a picture a margin larger on every side.
plataforma::Imagem pintarBotao(const Cena& c, Controle b, int wu, int hu, bool apertado, bool foco) {
  const int w = c.n(wu), h = c.n(hu);
  return testes::pintada(w + 2 * margem, h + 2 * margem, [&](contexto& dc, int pw, int ph) {
    preencher(dc, 0, 0, pw, ph, magenta);
    visualizador::desenharBotao(c.p, {b, &dc, margem, margem, margem + w, margem + h, apertado, foco});
  });
}

struct CasoEstilo {
  const char* nome;
  double escala;
  estiloBotao estilo;
  int id;
  std::uint32_t fundo;
  bool ocupado, apertado;
  std::uint32_t forma;    // inside the shape, clear of the caption
  std::uint32_t legenda;  // the caption's colour
};

class Estilos : public testing::TestWithParam<CasoEstilo> {};

TEST_P(Estilos, FormaELegenda) {
  const auto& k = GetParam();
  Cena c(k.escala);
  c.p.ocupado = k.ocupado;
  const Controle b = c.botao(k.id, k.estilo, k.fundo, "Entrar");
  const auto img = pintarBotao(c, b, 224, 38, k.apertado, false);
  const int w = c.n(224), h = c.n(38);

  // Nothing outside the rectangle; its corner shows the surface beneath.
  EXPECT_TRUE(corPerto(img, margem - 1, margem - 1, magenta, 0));
  EXPECT_TRUE(corPerto(img, margem + w, margem + h, magenta, 0));
  EXPECT_TRUE(corPerto(img, margem, margem, k.fundo, 0));
  EXPECT_TRUE(corPerto(img, margem + w - 1, margem + h - 1, k.fundo, 0));
  // Clear of the caption, which is centred or, for links, at the left.
  EXPECT_TRUE(corPerto(img, margem + w - c.n(6), margem + h / 2, k.forma));
  // The caption is written over the shape; the band left out at each end keeps the corners,
  // which show the surface, out of the count.
  EXPECT_GT(testes::contarCor(img, margem + c.n(10), margem + h / 4, w - 2 * c.n(10), h / 2, k.legenda), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Botoes, Estilos,
    testing::Values(
        CasoEstilo{"primario", 1, botaoPrimario, idEntrar, corBranco, false, false, corAzul, corBranco},
        CasoEstilo{"primarioApertado", 1, botaoPrimario, idEntrar, corBranco, false, true, corAzulEscuro, corBranco},
        // A sign-in running keeps "Entrar" pressed although nothing holds it down.
        CasoEstilo{"entrarEnquantoOcupado", 1, botaoPrimario, idEntrar, corBranco, true, false, corAzulEscuro,
                   corBranco},
        CasoEstilo{"criarPrimarioEnquantoOcupado", 1, botaoPrimario, idCriar, corBranco, true, false, corAzulEscuro,
                   corBranco},
        // Only the account buttons: other work leaves "Conectar" as it is.
        CasoEstilo{"conectarEnquantoOcupado", 1, botaoPrimario, idConectarID, corBranco, true, false, corAzul,
                   corBranco},
        CasoEstilo{"adicionarNaFaixa", 1, botaoPrimario, idAdicionar, corCianoFundo, false, false, corAzul, corBranco},
        // "Criar conta" is a card: busy or not, it does not change.
        CasoEstilo{"secundarioEnquantoOcupado", 1, botaoSecundario, idCriar, corBranco, true, false, corBranco,
                   corAzul},
        CasoEstilo{"secundarioApertado", 1, botaoSecundario, idVoltarCfg, corBranco, false, true, corGelo, corAzul},
        CasoEstilo{"destaque", 1, botaoDestaque, idLigar, corNoite, false, false, corCiano, corNoite},
        CasoEstilo{"destaqueApertado", 1, botaoDestaque, idLigar, corNoite, false, true, corCianoClaro, corNoite},
        CasoEstilo{"link", 1, botaoLink, idSairConta, corGelo, false, false, corGelo, corAzul},
        CasoEstilo{"linkApertado", 1, botaoLink, idSairConta, corGelo, false, true, corGelo, corAzulEscuro},
        CasoEstilo{"linkLateral", 1, botaoLinkLateral, idConfig, corNoite, false, false, corNoite, corCinzaClaro},
        CasoEstilo{"linkLateralApertado", 1, botaoLinkLateral, idConfig, corNoite, false, true, corNoite, corBranco},
        CasoEstilo{"estiloDesconhecido", 1, static_cast<estiloBotao>(9), idAjuda, corGelo, false, false, corGelo,
                   corAzul},
        CasoEstilo{"entrarEnquantoOcupadoEscala15", 1.5, botaoPrimario, idEntrar, corBranco, true, false, corAzulEscuro,
                   corBranco},
        CasoEstilo{"destaqueEscala15", 1.5, botaoDestaque, idLigar, corNoite, false, false, corCiano, corNoite}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(Botao, BordaDoCartaoTemAEspessuraDaEscala) {
  for (double escala : {1.0, 2.0}) {
    Cena c(escala);
    const Controle b = c.botao(idVoltarCfg, botaoSecundario, corBranco, "Voltar");
    const auto img = pintarBotao(c, b, 224, 38, false, false);
    const int meio = margem + c.n(19);
    for (int i = 0; i < static_cast<int>(escala); ++i)
      EXPECT_TRUE(corPerto(img, margem + i, meio, corLinha)) << escala << " " << i;
    EXPECT_TRUE(corPerto(img, margem + static_cast<int>(escala), meio, corBranco)) << escala;
  }
}

TEST(Botao, LinkAlinhadoPelaDireitaOuPelaEsquerda) {
  for (bool direita : {false, true}) {
    Cena c;
    const Controle b = c.botao(idSairConta, botaoLink, corGelo, "Sair da conta", direita);
    const auto img = pintarBotao(c, b, 120, 22, false, false);
    // Every pixel is opaque here; ink is what differs from the surface.
    int x0 = 1 << 30, x1 = -1;
    for (int y = margem; y < margem + 22; ++y)
      for (int x = margem; x < margem + 120; ++x)
        if (testes::diferenca(img.pixel(x, y), 0xFF000000u | corGelo) > 40) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
        }
    ASSERT_GE(x1, 0);
    if (direita) {
      EXPECT_GE(x1, margem + 120 - 4);
      EXPECT_GT(x0, margem + 20);
    } else {
      EXPECT_LE(x0, margem + 3);
      EXPECT_LT(x1, margem + 100);
    }
  }
}

struct CasoFoco {
  const char* nome;
  double escala;
  estiloBotao estilo;
  std::uint32_t fundo;
  bool foco;
  std::uint32_t barra;   // top and bottom rows at mid width
  std::uint32_t abaixo;  // the row just under the top bar
};

class Foco : public testing::TestWithParam<CasoFoco> {};

TEST_P(Foco, BarrasEmCimaEEmBaixo) {
  const auto& k = GetParam();
  Cena c(k.escala);
  const Controle b = c.botao(idConectarID, k.estilo, k.fundo, "");
  const auto img = pintarBotao(c, b, 96, 38, false, k.foco);
  const int meio = margem + c.n(48), barra = static_cast<int>(2 * k.escala);
  const int base = margem + c.n(38);
  EXPECT_TRUE(corPerto(img, meio, margem, k.barra));
  EXPECT_TRUE(corPerto(img, meio, margem + barra - 1, k.barra));
  EXPECT_TRUE(corPerto(img, meio, base - 1, k.barra));
  EXPECT_TRUE(corPerto(img, meio, base - barra, k.barra));
  EXPECT_TRUE(corPerto(img, meio, margem + barra, k.abaixo));
  EXPECT_TRUE(corPerto(img, meio, base - barra - 1, k.abaixo));
}

INSTANTIATE_TEST_SUITE_P(
    Botoes, Foco,
    testing::Values(CasoFoco{"primarioSemFoco", 1, botaoPrimario, corBranco, false, corAzul, corAzul},
                    CasoFoco{"primario", 1, botaoPrimario, corBranco, true, corCiano, corAzul},
                    CasoFoco{"secundario", 1, botaoSecundario, corBranco, true, corCiano, corBranco},
                    CasoFoco{"destaqueEmBranco", 1, botaoDestaque, corNoite, true, corBranco, corCiano},
                    CasoFoco{"linkNuncaMostra", 1, botaoLink, corGelo, true, corGelo, corGelo},
                    CasoFoco{"linkLateralNuncaMostra", 1, botaoLinkLateral, corNoite, true, corNoite, corNoite},
                    CasoFoco{"primarioEscala15", 1.5, botaoPrimario, corBranco, true, corCiano, corAzul}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(Botao, JanelaQueNaoEhBotaoDoPainelNaoEhDesenhada) {
  Cena c;
  c.botao(idEntrar, botaoPrimario, corBranco, "Entrar");
  const auto img = pintarBotao(c, 999, 224, 38, true, true);
  EXPECT_EQ(testes::contarCor(img, 0, 0, img.largura(), img.altura(), magenta, 0), img.largura() * img.altura());
}

}  // namespace

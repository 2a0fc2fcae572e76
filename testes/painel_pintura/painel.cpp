// The panel's client area: background, access dot, cards, field frames and every text, read
// back from the painted picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cena.hpp"
#include "protocolo/mensagens.hpp"

namespace {

using namespace visualizador;
using testes::Cena;
using testes::corPerto;

class Fundo : public testing::TestWithParam<double> {};

TEST_P(Fundo, LateralEscuraAteAColuna260EConteudoClaro) {
  Cena c(GetParam());
  const auto img = c.painel();
  EXPECT_EQ(img.largura(), c.n(820));
  EXPECT_EQ(img.altura(), c.n(540));
  EXPECT_TRUE(corPerto(img, c.n(10), c.n(400), corNoite, 0));
  EXPECT_TRUE(corPerto(img, c.n(260) - 1, c.n(460), corNoite, 0));
  EXPECT_TRUE(corPerto(img, c.n(260), c.n(460), corGelo, 0));
  EXPECT_TRUE(corPerto(img, img.largura() - 1, img.altura() - 1, corGelo, 0));
}

INSTANTIATE_TEST_SUITE_P(Escalas, Fundo, testing::Values(1.0, 1.5));

struct CasoPonto {
  const char* nome;
  double escala;
  bool existe, rodando;
  std::uint32_t esperada;
};

class PontoDeAcesso : public testing::TestWithParam<CasoPonto> {};

TEST_P(PontoDeAcesso, CorPeloEstadoDoAgente) {
  const auto& k = GetParam();
  Cena c(k.escala);
  c.p.local = {.existe = k.existe, .ID = "123456789", .Senha = "abc", .rodando = k.rodando};
  const auto img = c.painel();
  // The dot's centre: its square has its corner at (25, 271) and side 10.
  EXPECT_TRUE(corPerto(img, static_cast<int>(30 * k.escala), static_cast<int>(276 * k.escala), k.esperada));
}

INSTANTIATE_TEST_SUITE_P(Lateral, PontoDeAcesso,
                         testing::Values(CasoPonto{"rodando", 1, true, true, corVerde},
                                         CasoPonto{"parado", 1, true, false, corAmbar},
                                         CasoPonto{"semAgente", 1, false, false, corNoite},
                                         CasoPonto{"rodandoEscala15", 1.5, true, true, corVerde},
                                         CasoPonto{"paradoEscala15", 1.5, true, false, corAmbar}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The sign-in screen's two fields; which has the focus, and whether the password field shows.
struct CasoMoldura {
  const char* nome;
  double escala;
  bool focoNoEmail;
  bool senhaVisivel;
};

class Molduras : public testing::TestWithParam<CasoMoldura> {};

TEST_P(Molduras, FocoDuasUnidadesAzulOutrasUmaCinzaOcultosSemMoldura) {
  const auto& k = GetParam();
  Cena c(k.escala);
  const auto s = k.escala;
  const Controle email = c.campo(312, 132, 456);
  c.campo(312, 200, 456, k.senhaVisivel);
  c.p.foco = k.focoNoEmail ? email : 0;
  const auto img = c.painel();

  // The frame's left edge at mid height: its first pixel is border, and the last pixel of a
  // 2-unit border is border only when the field has the focus.
  const int x0 = static_cast<int>(312 * s), dentro = x0 + static_cast<int>(2 * s) - 1;
  const int yEmail = c.n(132 + 19), ySenha = c.n(200 + 19);
  EXPECT_TRUE(corPerto(img, x0, yEmail, k.focoNoEmail ? corAzul : corLinha));
  EXPECT_TRUE(corPerto(img, dentro, yEmail, k.focoNoEmail ? corAzul : corBranco));
  // Inside the frame, clear of the EDIT's text: the frame's white.
  EXPECT_TRUE(corPerto(img, x0 + c.n(6), yEmail, corBranco));
  // The other field never has the focus; hidden, it has no frame, only the card's white.
  EXPECT_TRUE(corPerto(img, x0, ySenha, k.senhaVisivel ? corLinha : corBranco));
  EXPECT_TRUE(corPerto(img, dentro, ySenha, corBranco));
}

INSTANTIATE_TEST_SUITE_P(Campos, Molduras,
                         testing::Values(CasoMoldura{"focoNoEmail", 1, true, true},
                                         CasoMoldura{"focoNumBotao", 1, false, true},
                                         CasoMoldura{"senhaOculta", 1, true, false},
                                         CasoMoldura{"focoNoEmailEscala15", 1.5, true, true},
                                         CasoMoldura{"focoNumBotaoEscala15", 1.5, false, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

// Colour at a point of the content area, units, per screen.
struct CasoCartao {
  const char* nome;
  visualizador::tela tela;
  bool faixa;  // signed in, an agent here, linked to no account
  int x, y;
  std::uint32_t esperada;
};

class Cartoes : public testing::TestWithParam<CasoCartao> {};

TEST_P(Cartoes, PorTela) {
  const auto& k = GetParam();
  Cena c;
  c.p.tela = k.tela;
  if (k.faixa) {
    c.p.logado = true;
    c.p.local = {.existe = true, .ID = "123456789", .Senha = "abc"};
  }
  const auto img = c.painel();
  EXPECT_TRUE(corPerto(img, c.n(k.x), c.n(k.y), k.esperada));
}

INSTANTIATE_TEST_SUITE_P(
    Telas, Cartoes,
    testing::Values(CasoCartao{"loginCartaoDeEntrada", telaLogin, false, 300, 200, corBranco},
                    CasoCartao{"loginBordaDoCartaoDeConexao", telaLogin, false, 292, 376, corLinha},
                    CasoCartao{"loginCartaoDeConexao", telaLogin, false, 300, 420, corBranco},
                    CasoCartao{"loginEntreCartoes", telaLogin, false, 300, 308, corGelo},
                    CasoCartao{"contaFaixa", telaConta, true, 300, 116, corCianoFundo},
                    CasoCartao{"contaBordaDaFaixa", telaConta, true, 292, 116, corCianoBorda},
                    CasoCartao{"contaListaAbaixoDaFaixa", telaConta, true, 300, 200, corBranco},
                    CasoCartao{"contaEntreFaixaELista", telaConta, true, 300, 146, corGelo},
                    CasoCartao{"contaListaSemFaixa", telaConta, false, 300, 116, corBranco},
                    CasoCartao{"contaCartaoDeConexao", telaConta, false, 300, 420, corBranco},
                    CasoCartao{"configCartao", telaConfig, false, 300, 200, corBranco},
                    CasoCartao{"configSemCartaoDeConexao", telaConfig, false, 300, 400, corGelo},
                    CasoCartao{"telaDesconhecida", static_cast<visualizador::tela>(7), false, 300, 200, corGelo}),
    [](const auto& i) { return std::string(i.param.nome); });

// One text of the panel, read back by comparing its box with the text written alone.
struct CasoTexto {
  const char* nome;
  double escala;
  std::function<void(painel&)> preparar;
  visualizador::fonte fontes::*fonte;
  std::string texto;
  int x, y, w, h;  // units
  std::uint32_t fundo, cor;
  unsigned formato;
  int margem = 0;  // pixels of the box left out of the comparison (a border runs through them)
};

class Textos : public testing::TestWithParam<CasoTexto> {};

TEST_P(Textos, ComoEscritoSozinhoNaSuaCaixa) {
  const auto& k = GetParam();
  Cena c(k.escala);
  if (k.preparar) k.preparar(c.p);
  const auto img = c.painel();
  const testes::Texto t{c.p.f.*k.fonte, k.texto, c.n(k.x), c.n(k.y), c.n(k.w), c.n(k.h), k.cor, k.formato};
  EXPECT_EQ(testes::diferencasDoTexto(img, k.fundo, t, k.margem), 0);
  // Something was written there at all, so that an empty box cannot pass.
  EXPECT_GT(testes::tintaSobre(img, t.x, t.y, t.w, t.h, k.fundo), 0);
}

void agente(painel& p, std::string id, std::string senha, bool rodando = true, std::string contaLigada = "") {
  p.local = {.existe = true,
             .ID = std::move(id),
             .Senha = std::move(senha),
             .Conta = std::move(contaLigada),
             .rodando = rodando};
}

void contaComComputadores(painel& p) {
  p.tela = telaConta;
  p.logado = true;
  p.login.Email = "ana@exemplo.com.br";
  p.dispositivos = {{"111222333", "Escritório", true, 0}};
}

const std::string longo(200, 'm');

INSTANTIATE_TEST_SUITE_P(
    Painel, Textos,
    testing::Values(
        CasoTexto{"idEmTresGrupos", 1, [](painel& p) { agente(p, "123456789", "abc"); }, &fontes::id, "123 456 789",
                  24, 154, 222, 36, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"idDeDezInalterado", 1, [](painel& p) { agente(p, "1234567890", "abc"); }, &fontes::id,
                  "1234567890", 24, 154, 222, 36, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"senhaUmPontoPorByte", 1, [](painel& p) { agente(p, "123456789", "abc"); }, &fontes::senha,
                  "•••", 24, 216, 150, 28, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"senhaDeDoisCaracteresDeDoisBytes", 1, [](painel& p) { agente(p, "123456789", "çã"); },
                  &fontes::senha, "••••", 24, 216, 150, 28, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"senhaMostrada", 1,
                  [](painel& p) {
                    agente(p, "123456789", "çã");
                    p.mostrarSenhaPC = true;
                  },
                  &fontes::senha, "çã", 24, 216, 150, 28, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"prontoParaReceber", 1, [](painel& p) { agente(p, "123456789", "abc"); }, &fontes::pequena,
                  "Pronto para receber acesso", 42, 265, 200, 22, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"acessoDesligado", 1, [](painel& p) { agente(p, "123456789", "abc", false); }, &fontes::pequena,
                  "Acesso desligado", 42, 265, 200, 22, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"naConta", 1, [](painel& p) { agente(p, "123456789", "abc", true, "ana@exemplo.com.br"); },
                  &fontes::pequena, "Na conta ana@exemplo.com.br", 24, 292, 216, 36, corNoite, corCinzaClaro,
                  dtQuebra | dtReticencias},
        // Without an agent the one text takes the place of the whole ID block.
        CasoTexto{"semAgenteNemInstalador", 1, nullptr, &fontes::pequena,
                  "Para receber acesso, instale o Tavel Quimora neste computador.", 24, 136, 212, 60, corNoite,
                  corCinzaClaro, dtQuebra},
        CasoTexto{"semAgenteComInstalador", 1, [](painel& p) { p.local.exe = "/opt/tq/agente"; }, &fontes::pequena,
                  "O acesso a este computador ainda não foi ligado.", 24, 136, 212, 60, corNoite, corCinzaClaro,
                  dtQuebra},
        CasoTexto{"marca", 1, nullptr, &fontes::marca, "Tavel Quimora", 80, 26, 170, 26, corNoite, corBranco,
                  dtUmaLinha},
        CasoTexto{"versao", 1, nullptr, &fontes::pequena, "v0.4", 196, 502, 40, 20, corNoite, corCinzaClaro,
                  dtDireita | dtUmaLinha},
        CasoTexto{"tituloDeEntrada", 1, nullptr, &fontes::titulo, "Entre na sua conta", 292, 28, 366, 34, corGelo,
                  corNoite, dtUmaLinha},
        // Drawn after the cards: the text is over the card's white, not under it.
        CasoTexto{"cartaoDeConexaoNaEntrada", 1, nullptr, &fontes::nome, "Conectar sem conta", 312, 330, 300, 22,
                  corBranco, corNoite, dtUmaLinha},
        CasoTexto{"cartaoDeConexaoNaConta", 1, contaComComputadores, &fontes::nome, "Conectar sem conta", 312, 370,
                  300, 22, corBranco, corNoite, dtUmaLinha},
        CasoTexto{"subtituloEhOEmail", 1, contaComComputadores, &fontes::pequena, "ana@exemplo.com.br", 292, 64, 496,
                  20, corGelo, corCinza, dtUmaLinha | dtReticencias},
        CasoTexto{"subtituloLongoComReticencias", 1,
                  [](painel& p) {
                    contaComComputadores(p);
                    p.login.Email = longo;
                  },
                  &fontes::pequena, longo, 292, 64, 496, 20, corGelo, corCinza, dtUmaLinha | dtReticencias},
        CasoTexto{"textoDaFaixa", 1,
                  [](painel& p) {
                    contaComComputadores(p);
                    agente(p, "123456789", "abc");
                  },
                  &fontes::pequena, "Este computador ainda não está na sua lista.", 310, 92, 336, 48, corCianoFundo,
                  corNoite, dtMeio | dtUmaLinha, 2},
        CasoTexto{"servidorPadraoNaConfiguracao", 1, [](painel& p) { p.tela = telaConfig; }, &fontes::pequena,
                  "Em branco, usa o servidor da Veltrano (" + protocolo::ServidorPadrao +
                      "). Trocar o servidor sai da conta neste computador.",
                  312, 180, 456, 56, corBranco, corCinza, dtQuebra},
        CasoTexto{"dicaQuandoHaComputadoresESemStatus", 1, contaComComputadores, &fontes::pequena,
                  "Dica: clique com o botão direito num computador para mais opções.", 292, 488, 496, 44, corGelo,
                  corCinza, dtQuebra},
        CasoTexto{"statusSubstituiADica", 1,
                  [](painel& p) {
                    contaComComputadores(p);
                    p.status = "Computador adicionado.";
                  },
                  &fontes::pequena, "Computador adicionado.", 292, 488, 496, 44, corGelo, corCinza, dtQuebra},
        CasoTexto{"erroEmVermelho", 1,
                  [](painel& p) {
                    p.status = "senha incorreta";
                    p.statusErro = true;
                  },
                  &fontes::pequena, "senha incorreta", 292, 452, 496, 80, corGelo, corErro, dtQuebra},
        CasoTexto{"statusDaConfiguracao", 1,
                  [](painel& p) {
                    p.tela = telaConfig;
                    p.status = "Salvo.";
                  },
                  &fontes::pequena, "Salvo.", 292, 320, 496, 212, corGelo, corCinza, dtQuebra},
        CasoTexto{"idEmEscala15", 1.5, [](painel& p) { agente(p, "123456789", "abc"); }, &fontes::id, "123 456 789",
                  24, 154, 222, 36, corNoite, corBranco, dtUmaLinha},
        CasoTexto{"dicaEmEscala15", 1.5, contaComComputadores, &fontes::pequena,
                  "Dica: clique com o botão direito num computador para mais opções.", 292, 488, 496, 44, corGelo,
                  corCinza, dtQuebra}),
    [](const auto& i) { return std::string(i.param.nome); });

// With nothing to say, the status area stays empty: no hint without computers to click.
TEST(Status, VazioNadaDesenha) {
  for (auto tela : {telaLogin, telaConta, telaConfig}) {
    Cena c;
    c.p.tela = tela;
    c.p.logado = true;
    const int topo = tela == telaConta ? 488 : tela == telaConfig ? 320 : 452;
    const auto img = c.painel();
    EXPECT_EQ(testes::tintaSobre(img, c.n(292), c.n(topo), c.n(496), c.n(532 - topo), corGelo), 0) << tela;
  }
}

}  // namespace

// Where the panel puts its controls, at 96 and at 144 DPI, and which it shows.
#include "painel_teste.hpp"

namespace {

using namespace visualizador;
using Lugar = std::tuple<int, int, int, int, bool>;

class Layout : public testes::PainelTeste {};

TEST_F(Layout, EntrarEEmailNaEscala) {
  struct Caso {
    double escala;
    int cliente[2];
    Lugar entrar, email;
  };
  for (const Caso& c : {Caso{1, {820, 540}, {312, 250, 224, 38, true}, {324, 141, 432, 20, true}},
                        Caso{1.5, {1230, 810}, {468, 375, 336, 57, true}, {486, 212, 648, 30, true}}}) {
    SCOPED_TRACE(c.escala);
    janela = std::make_unique<testes::JanelaFalsa>();
    auto& p = iniciar(c.escala);
    EXPECT_EQ(p.n(larguraPainel), c.cliente[0]);
    EXPECT_EQ(p.n(alturaPainel), c.cliente[1]);
    EXPECT_EQ(lugar(botao(idEntrar)), c.entrar);
    EXPECT_EQ(lugar(p.email), c.email);
    // The frame the painting draws around the e-mail field, in units.
    EXPECT_EQ(p.campos.front().x, 312);
    EXPECT_EQ(p.campos.front().y, 132);
    EXPECT_EQ(p.campos.front().w, 456);
  }
}

// Moved to a monitor of another scale, the panel is laid out, sized and lettered as if it had
// started there, and the list keeps the same rows in view.
TEST_F(Layout, MudaDeEscalaComoSeTivesseComecadoNela) {
  guardarLogin(testes::loginDeTeste());
  auto comLinhas = [&](double escala) -> painel& {
    janela = std::make_unique<testes::JanelaFalsa>();
    auto& p = iniciar(escala);
    conta::Resposta r;
    for (int i = 0; i < 12; ++i) r.Dispositivos.push_back({std::to_string(100000000 + i), "pc", true, 0});
    p.mostrarLista(r);
    return p;
  };
  for (auto [de, para] : {std::pair{1.0, 2.0}, {2.0, 1.0}, {1.0, 1.5}}) {
    SCOPED_TRACE(testing::Message() << de << " → " << para);
    comLinhas(para);
    const auto esperados = janela->controles;

    auto& p = comLinhas(de);
    p.rolagem = p.alt();  // the second row at the top
    janela->invalidados.clear();
    p.mudarEscala(para, testes::fontesEm(para));

    EXPECT_EQ(janela->largura, p.n(larguraPainel));
    EXPECT_EQ(janela->altura, p.n(alturaPainel));
    EXPECT_EQ(janela->largura, static_cast<int>(larguraPainel * para));
    ASSERT_EQ(janela->controles.size(), esperados.size());
    for (std::size_t i = 0; i < esperados.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const auto &a = janela->controles[i], &b = esperados[i];
      EXPECT_EQ(std::tie(a.x, a.y, a.w, a.h, a.visivel), std::tie(b.x, b.y, b.w, b.h, b.visivel));
      if (janela->ehCampo(static_cast<plataforma::Controle>(i + 1))) {
        ASSERT_NE(a.fonte, nullptr);
        EXPECT_EQ(a.fonte->px(), testes::fontesEm(para).normal->px());
      }
    }
    EXPECT_EQ(p.rolagem, p.alt());
    EXPECT_NE(std::ranges::find(janela->invalidados, 0), janela->invalidados.end());
  }
}

TEST_F(Layout, ListaComESemFaixa) {
  guardarLogin(testes::loginDeTeste());
  struct Caso {
    const char* nome;
    agenteLocal agente;
    int topo, altura;
    bool adicionar;
  };
  const Caso casos[] = {
      {"agente sem conta: a faixa", {true, "123456789", "s", "", true, ""}, 158, 176, true},
      {"agente na conta", {true, "123456789", "s", "ana@exemplo.com", true, ""}, 98, 236, false},
      {"sem agente", {}, 98, 236, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    agente = c.agente;
    janela = std::make_unique<testes::JanelaFalsa>();
    auto& p = iniciar();
    EXPECT_EQ(p.tela, telaConta);
    EXPECT_EQ(lugar(p.lista), (Lugar{293, c.topo, 494, c.altura, true}));
    EXPECT_EQ(std::get<4>(lugar(botao(idAdicionar))), c.adicionar);
    EXPECT_EQ(p.alturaLista(), c.altura);
  }
}

TEST_F(Layout, LigarOAcessoPeloEstadoDoAgente) {
  struct Caso {
    const char* nome;
    agenteLocal agente;
    bool visivel;
    int y;
    bool mostrar;  // the password's "mostrar"
  };
  const Caso casos[] = {
      {"executável sem agente", {false, "", "", "", false, "/x/agente"}, true, 206, false},
      {"agente parado", {true, "123456789", "s", "", false, "/x/agente"}, true, 330, true},
      {"agente rodando", {true, "123456789", "s", "", true, "/x/agente"}, false, 0, true},
      {"sem executável", {true, "123456789", "s", "", false, ""}, false, 0, true},
      {"nada", {}, false, 0, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    agente = c.agente;
    janela = std::make_unique<testes::JanelaFalsa>();
    auto& p = iniciar();
    auto [x, y, w, h, visivel] = lugar(botao(idLigar));
    EXPECT_EQ(visivel, c.visivel);
    if (c.visivel) {
      EXPECT_EQ((Lugar{x, y, w, h, visivel}), (Lugar{24, c.y, 212, 38, true}));
    }
    EXPECT_EQ(std::get<4>(lugar(botao(idMostrarSenha))), c.mostrar);
    (void)p;
  }
}

// Tab visits the shown controls with a tab stop in order of creation: never a link, the list or
// a hidden control.
TEST_F(Layout, OrdemDoTab) {
  agente = {false, "", "", "", false, "/x/agente"};
  auto& p = iniciar();
  EXPECT_EQ(janela->ordemTab(),
            (std::vector<plataforma::Controle>{p.email, p.senha, botao(idEntrar), botao(idCriar), p.campoID,
                                               p.campoSenhaPC, botao(idConectarID), botao(idLigar)}));
  p.irPara(telaConfig);
  EXPECT_EQ(janela->ordemTab(),
            (std::vector<plataforma::Controle>{p.servidorCfg, botao(idSalvarCfg), botao(idVoltarCfg), botao(idLigar)}));
  for (int id : {idSairConta, idMostrarSenha, idConfig, idAjuda})
    EXPECT_EQ(janela->at(botao(id)).tipo, plataforma::TipoControle::BotaoSemTab);
}

TEST_F(Layout, TelaInicialEFoco) {
  auto& semLogin = iniciar();
  EXPECT_EQ(semLogin.tela, telaLogin);
  EXPECT_EQ(janela->focado, semLogin.email);
  EXPECT_EQ(semLogin.foco, semLogin.email);
  EXPECT_EQ(janela->temporizadores, (std::map<int, int>{{1, 15000}, {2, 3000}}));
  EXPECT_TRUE(pedidos.empty());

  guardarLogin(testes::loginDeTeste());
  janela = std::make_unique<testes::JanelaFalsa>();
  auto& comLogin = iniciar();
  EXPECT_EQ(comLogin.tela, telaConta);
  EXPECT_EQ(janela->focado, comLogin.campoID);
  // The e-mail field offers the last e-mail used, and the list is asked for at once.
  EXPECT_EQ(janela->at(comLogin.email).texto, "ana@exemplo.com");
  processar();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].pedido.Acao, "lista");
  EXPECT_EQ(pedidos[0].pedido.Token, "tok-1");
  EXPECT_EQ(pedidos[0].servidor, "conta.exemplo:7070");
}

}  // namespace

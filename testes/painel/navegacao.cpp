// Screens, the Enter key, the sidebar's buttons and the timers.
#include "painel_teste.hpp"

namespace {

using namespace visualizador;

class Navegacao : public testes::PainelTeste {};

TEST_F(Navegacao, EnterPelaTelaEPeloFoco) {
  struct Caso {
    const char* nome;
    tela t;
    int campo;  // 0 e-mail, 1 computer ID, 2 computer password, 3 server, -1 a button
    std::string status;
    tela depois;
  };
  const std::string porID = "Digite o ID e a senha do computador que você quer acessar.";
  const Caso casos[] = {
      {"login, e-mail", telaLogin, 0, "Preencha o e-mail e a senha.", telaLogin},
      {"login, ID", telaLogin, 1, porID, telaLogin},
      {"login, senha do PC", telaLogin, 2, porID, telaLogin},
      {"conta, ID", telaConta, 1, porID, telaConta},
      {"conta, botão", telaConta, -1, "", telaConta},
      {"config, servidor", telaConfig, 3, "Configurações salvas.", telaLogin},
      {"config, botão", telaConfig, -1, "Configurações salvas.", telaLogin},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    janela = std::make_unique<testes::JanelaFalsa>();
    auto& p = iniciar();
    p.irPara(c.t);
    const Controle campos[] = {p.email, p.campoID, p.campoSenhaPC, p.servidorCfg};
    janela->focar(c.campo >= 0 ? campos[c.campo] : botao(idEntrar));
    p.comando(idOK);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.tela, c.depois);
    EXPECT_TRUE(programas.empty());
  }
}

TEST_F(Navegacao, ConfiguracoesEVoltar) {
  auto& p = iniciar();
  p.aviso("algo");
  p.comando(idConfig);
  EXPECT_EQ(p.tela, telaConfig);
  EXPECT_EQ(p.status, "");
  EXPECT_EQ(janela->at(p.servidorCfg).texto, servidorAtual());
  EXPECT_EQ(janela->focado, p.servidorCfg);
  EXPECT_FALSE(janela->at(p.email).visivel);
  EXPECT_TRUE(janela->at(botao(idSalvarCfg)).visivel);
  p.comando(idVoltarCfg);
  EXPECT_EQ(p.tela, telaLogin);
  EXPECT_EQ(janela->focado, p.email);
  p.logado = true;
  p.comando(idConfig);
  p.comando(idVoltarCfg);
  EXPECT_EQ(p.tela, telaConta);
}

TEST_F(Navegacao, MostrarSenha) {
  agente = {true, "123456789", "abc", "", true, ""};
  auto& p = iniciar();
  const auto b = botao(idMostrarSenha);
  for (auto [mostrar, legenda] : {std::pair{true, "esconder"}, {false, "mostrar"}}) {
    janela->invalidados.clear();
    p.comando(idMostrarSenha);
    EXPECT_EQ(p.mostrarSenhaPC, mostrar);
    EXPECT_EQ(p.botoes.at(b).texto, legenda);
    EXPECT_NE(std::find(janela->invalidados.begin(), janela->invalidados.end(), b), janela->invalidados.end());
    EXPECT_NE(std::find(janela->invalidados.begin(), janela->invalidados.end(), 0), janela->invalidados.end());
  }
}

TEST_F(Navegacao, AjudaEEnderecos) {
  auto& p = iniciar();
  p.comando(idAjuda);
  p.resposta.Site = "https://ajuda.exemplo.com//";
  p.comando(idAjuda);
  p.resposta.Site = "///";
  p.comando(idAjuda);
  EXPECT_EQ(paginas,
            (std::vector<std::string>{std::string(sitePadrao) + "/chamados", "https://ajuda.exemplo.com/chamados",
                                      std::string(sitePadrao) + "/chamados"}));

  paginas.clear();
  for (const char* e : {"https://a.b/c", "http://a.b", "HTTPS://a.b", "Http://a.b", "file:///etc/passwd",
                        "javascript:alert(1)", " https://a.b", "ftp://a.b", "", "https:/a.b"})
    p.abrirEndereco(e);
  EXPECT_EQ(paginas, (std::vector<std::string>{"https://a.b/c", "http://a.b"}));
}

TEST_F(Navegacao, TemporizadorDaLista) {
  guardarLogin(testes::loginDeTeste());
  auto& p = iniciar();
  processar(1);  // the first refresh, at start-up
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].pedido.Maquina, testes::maquinaDeTeste) << "the refresh says which computer asks";

  struct Caso {
    const char* nome;
    bool logado;
    tela t;
    bool pede;
  };
  const Caso casos[] = {
      {"na conta", true, telaConta, true},
      {"em configurações", true, telaConfig, false},
      {"sem login", false, telaConta, false},
  };
  int postagens = 1;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto antes = pedidos.size();
    p.logado = c.logado;
    p.tela = c.t;
    p.temporizador(temporizadorLista);
    if (c.pede) processar(++postagens);
    EXPECT_EQ(pedidos.size(), antes + (c.pede ? 1 : 0));
  }
  // Busy: the tick does nothing.
  p.logado = true;
  p.tela = telaConta;
  p.ocupado = true;
  const auto antes = pedidos.size();
  p.temporizador(temporizadorLista);
  EXPECT_EQ(pedidos.size(), antes);
}

TEST_F(Navegacao, TemporizadorDoAgente) {
  auto& p = iniciar();
  EXPECT_FALSE(janela->at(botao(idMostrarSenha)).visivel);
  agente = {true, "123456789", "abc", "", true, ""};
  p.temporizador(temporizadorLocal);
  EXPECT_EQ(p.local, agente);
  EXPECT_TRUE(janela->at(botao(idMostrarSenha)).visivel);
  janela->invalidados.clear();
  p.temporizador(temporizadorLocal);
  EXPECT_TRUE(janela->invalidados.empty()) << "nada mudou: nada a repintar";
}

TEST_F(Navegacao, FocoDosCampos) {
  auto& p = iniciar();
  janela->focar(p.senha);
  EXPECT_EQ(p.foco, p.senha);
  janela->focar(botao(idEntrar));
  EXPECT_EQ(p.foco, 0);
}

}  // namespace

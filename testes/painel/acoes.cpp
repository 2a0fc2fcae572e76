// The account actions with the service's replies played in-process.
#include <future>

#include "painel_teste.hpp"
#include "seguranca/seguranca.hpp"

namespace {

using namespace visualizador;
using Resp = base::Resultado<conta::Resposta>;

class Acoes : public testes::PainelTeste {
 public:
  // A reply of the account service for ana with n computers.
  static conta::Resposta resposta(int n = 0) {
    conta::Resposta r;
    r.Token = "tok-novo";
    r.Email = "ana@exemplo.com";
    for (int i = 0; i < n; ++i)
      r.Dispositivos.push_back({std::to_string(200000000 + i), "pc" + std::to_string(i), true, 0});
    return r;
  }
  // Signed in: a saved login with its account key.
  painel& logado() {
    guardarLogin(testes::loginDeTeste(), seguranca::ChaveConta("x", "y"));
    auto& p = iniciar();
    processar();  // the first refresh
    return p;
  }
};

TEST_F(Acoes, EntrarValidaAntesDePedir) {
  struct Caso {
    const char* nome;
    std::string email, senha;
    bool criar;
    std::string status;
    std::string acao, emailEnviado;  // the request, when one is sent
  };
  const Caso casos[] = {
      {"sem e-mail", "", "abc", false, "Preencha o e-mail e a senha.", "", ""},
      {"só espaços", "   ", "abc", false, "Preencha o e-mail e a senha.", "", ""},
      {"sem senha, criando", "a@b.c", "", true, "Preencha o e-mail e a senha.", "", ""},
      {"7 para criar", "a@b.c", "1234567", true, "Para criar a conta, use uma senha de pelo menos 8 caracteres.", "",
       ""},
      {"8 de dois bytes", "a@b.c", "çççççççç", true, "Criando a conta…", "criar", "a@b.c"},
      {"3 para entrar", "a@b.c", "abc", false, "Entrando…", "entrar", "a@b.c"},
      {"normalizado", "  Ana@Exemplo.COM ", "abc", false, "Entrando…", "entrar", "ana@exemplo.com"},
      // Refused before anything is sent: too long for any mail system. (A field's text is always
      // valid UTF-8; the command line's is not, and is checked there.)
      {"254 bytes", std::string(248, 'a') + "@b.com", "abc", false, "Entrando…", "entrar",
       std::string(248, 'a') + "@b.com"},
      {"255 bytes", std::string(249, 'a') + "@b.com", "abc", false,
       "Não entrou: o e-mail é longo demais (mais de 254 bytes).", "", ""},
      {"100 KB", std::string(100000, 'a') + "@b.com", "abc", false,
       "Não entrou: o e-mail é longo demais (mais de 254 bytes).", "", ""},
  };
  int postagens = 0;
  auto& p = iniciar();
  responder = [](const conta::Pedido&) -> Resp { return base::falha("não agora"); };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto antes = pedidos.size();
    janela->at(p.email).texto = c.email;
    janela->at(p.senha).texto = c.senha;
    p.entrar(c.criar);
    EXPECT_EQ(p.status, c.status);
    if (c.acao.empty()) {
      EXPECT_FALSE(p.ocupado);
      continue;
    }
    processar(++postagens);
    ASSERT_EQ(pedidos.size(), antes + 1);
    EXPECT_EQ(pedidos.back().pedido.Acao, c.acao);
    EXPECT_EQ(pedidos.back().pedido.Email, c.emailEnviado);
    EXPECT_EQ(pedidos.back().pedido.Login.size(), 64u);
    EXPECT_EQ(pedidos.back().pedido.Maquina, testes::maquinaDeTeste);
    EXPECT_TRUE(pedidos.back().aprender);
    EXPECT_EQ(p.status, "Não entrou: não agora");
  }
}

TEST_F(Acoes, EntrarECriar) {
  for (bool criar : {false, true}) {
    SCOPED_TRACE(criar);
    esquecerLogin();
    janela = std::make_unique<testes::JanelaFalsa>();
    auto& p = iniciar();
    responder = [](const conta::Pedido&) -> Resp { return resposta(2); };
    janela->at(p.email).texto = "ana@exemplo.com";
    janela->at(p.senha).texto = "senha-boa-123";
    p.entrar(criar);
    processar();
    EXPECT_TRUE(p.logado);
    EXPECT_EQ(p.login.Token, "tok-novo");
    EXPECT_EQ(p.tela, telaConta);
    EXPECT_EQ(janela->at(p.senha).texto, "") << "the password does not stay in the field";
    EXPECT_EQ(p.dispositivos.size(), 2u);
    EXPECT_EQ(p.status, criar ? "Conta criada." : "");
    ASSERT_TRUE(loginGuardado());
    EXPECT_EQ(loginGuardado()->Token, "tok-novo");
    EXPECT_EQ(loginGuardado()->Servidor, servidorAtual());
    EXPECT_EQ(guardados->chaveConta, seguranca::ChaveConta("senha-boa-123", "ana@exemplo.com"))
        << "the key saved is the account's, from the password typed";
  }
}

TEST(TraduzirErro, Linhas) {
  struct Caso {
    const char* erro;
    const char* texto;
  };
  for (const Caso& c : {
           Caso{"lookup x: no such host", "não encontrei o servidor. Confira a internet."},
           {"dial tcp 1.2.3.4:7070: connect: connection refused",
            "o servidor não respondeu. Tente de novo em instantes."},
           {"o servidor recusou", "o servidor não respondeu. Tente de novo em instantes."},
           {"read: i/o timeout", "o servidor demorou para responder. Confira a internet."},
           {"senha incorreta", "senha incorreta"},
           {"Refused", "Refused"},
       })
    EXPECT_EQ(traduzirErro(c.erro), c.texto);
}

TEST_F(Acoes, SessaoExpiradaVoltaAoLogin) {
  auto& p = logado();
  ASSERT_EQ(p.tela, telaConta);
  responder = [](const conta::Pedido&) -> Resp { return base::falha("sessão expirada, entre de novo"); };
  p.atualizar();
  processar(2);
  EXPECT_FALSE(p.logado);
  EXPECT_FALSE(loginGuardado()) << "the saved login is gone";
  EXPECT_EQ(p.tela, telaLogin);
  EXPECT_EQ(p.status, "sessão expirada, entre de novo");
  EXPECT_TRUE(p.statusErro);
  // Signed out, the timer no longer refreshes.
  const auto antes = pedidos.size();
  p.temporizador(temporizadorLista);
  EXPECT_EQ(pedidos.size(), antes);
}

TEST_F(Acoes, ConectarPorID) {
  struct Caso {
    std::string id, senha;
    std::vector<std::string> args;
    std::string status;
  };
  const std::string srv = servidorAtual();
  const Caso casos[] = {
      {"123 456 789",
       "pw",
       {"/opt/tq/visualizador", "-servidor", srv, "-id", "123456789", "-nome", "123 456 789"},
       "Conectando em 123 456 789…"},
      {" 12345",
       "pw",
       {"/opt/tq/visualizador", "-servidor", srv, "-id", "12345", "-nome", "12345"},
       "Conectando em 12345…"},
      {"123", "", {}, "Digite o ID e a senha do computador que você quer acessar."},
      {"   ", "pw", {}, "Digite o ID e a senha do computador que você quer acessar."},
  };
  auto& p = iniciar();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    programas.clear();
    janela->at(p.campoID).texto = c.id;
    janela->at(p.campoSenhaPC).texto = c.senha;
    p.comando(idConectarID);
    EXPECT_EQ(p.status, c.status);
    if (c.args.empty()) {
      EXPECT_TRUE(programas.empty());
      continue;
    }
    ASSERT_EQ(programas.size(), 1u);
    EXPECT_EQ(programas[0].first, c.args) << "no -conta, and never the password";
    EXPECT_EQ(programas[0].second, std::vector<std::string>{"TAVELQUIMORA_SENHA=" + c.senha});
  }
}

TEST_F(Acoes, ConectarSemExecutavel) {
  auto& p = iniciar();
  p.dep.iniciarPrograma = [](const std::vector<std::string>&,
                             const std::vector<std::string>&) -> base::Resultado<plataforma::Programa> {
    return base::falha("exec: no such file");
  };
  p.conectar({"5", "pc", true, 0});
  EXPECT_EQ(p.status, "Não abri a conexão: exec: no such file");
  EXPECT_TRUE(p.statusErro);
}

TEST_F(Acoes, RemoverPerguntaAntes) {
  auto& p = logado();
  responder = [](const conta::Pedido&) -> Resp { return resposta(1); };
  const conta::Dispositivo d{"123456789", "Sala", true, 0};
  const auto antes = pedidos.size();
  janela->resposta = false;
  p.remover(d);
  EXPECT_EQ(pedidos.size(), antes) << "No sends nothing";
  janela->resposta = true;
  p.remover(d);
  processar(2);
  ASSERT_EQ(pedidos.size(), antes + 1);
  EXPECT_EQ(pedidos.back().pedido.Acao, "desvincular");
  EXPECT_EQ(pedidos.back().pedido.ID, "123456789");
  EXPECT_EQ(pedidos.back().pedido.Token, "tok-1");
  EXPECT_EQ(p.status, "Sala saiu da lista.");
  EXPECT_EQ(janela->perguntas.back(),
            "Tirar Sala (123 456 789) da sua lista?\n\nEle continua acessível pelo ID e senha dele.");
}

// The service's texts reach the status line and the question box plain and bounded; the request
// still carries the computer as the service named it.
TEST_F(Acoes, TextosDoServicoAparecemLimpos) {
  auto& p = logado();
  responder = [](const conta::Pedido&) -> Resp { return base::falha("\x1b[2Jfalhou\r\n" + std::string(5000, 'x')); };
  p.atualizar();
  processar(2);
  EXPECT_EQ(p.status, "[2Jfalhou" + std::string(1021 - 9, 'x') + "\u2026");

  responder = [](const conta::Pedido&) -> Resp { return resposta(1); };
  const conta::Dispositivo d{"1234\0335678", "Sala\x1b]0;x\x07\xff", true, 0};
  janela->resposta = true;
  p.remover(d);
  processar(3);
  EXPECT_EQ(janela->perguntas.back(),
            "Tirar Sala]0;x\xef\xbf\xbd (123 45 678) da sua lista?\n\nEle continua acessível pelo ID e senha dele.");
  EXPECT_EQ(pedidos.back().pedido.ID, "1234\0335678");
  EXPECT_EQ(p.status, "Sala]0;x\xef\xbf\xbd saiu da lista.");
}

TEST_F(Acoes, SalvarConfiguracoes) {
  struct Caso {
    const char* nome;
    bool logado;
    std::string campo, guardado;
    tela depois;
    std::string status;
  };
  const std::string padrao = servidorAtual();
  const Caso casos[] = {
      {"sem porta", false, "  srv.exemplo ", "srv.exemplo:7070", telaLogin, "Configurações salvas."},
      {"com porta", false, "srv.exemplo:9", "srv.exemplo:9", telaLogin, "Configurações salvas."},
      {"em branco", false, "", padrao, telaLogin, "Configurações salvas."},
      {"mesmo, na conta", true, padrao, padrao, telaConta, "Configurações salvas."},
      {"outro, na conta", true, "outro.exemplo", "outro.exemplo:7070", telaLogin,
       "Servidor trocado. Entre na conta de novo."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    escolherServidor("");
    janela = std::make_unique<testes::JanelaFalsa>();
    if (c.logado) {
      logado();
    } else {
      esquecerLogin();
      iniciar();
    }
    p->comando(idConfig);
    janela->at(p->servidorCfg).texto = c.campo;
    p->comando(idSalvarCfg);
    EXPECT_EQ(servidorAtual(), c.guardado);
    EXPECT_EQ(p->tela, c.depois);
    EXPECT_EQ(p->status, c.status);
    EXPECT_EQ(p->logado, c.logado && c.depois == telaConta);
  }
}

TEST_F(Acoes, SairSemRede) {
  auto& p = logado();
  std::promise<void> rede;
  auto semResposta = rede.get_future().share();
  responder = [semResposta](const conta::Pedido&) -> Resp {
    semResposta.wait();
    return base::falha("i/o timeout");
  };
  p.comando(idSairConta);
  // At once, whatever the service does.
  EXPECT_FALSE(p.logado);
  EXPECT_FALSE(loginGuardado());
  EXPECT_EQ(p.tela, telaLogin);
  EXPECT_EQ(p.status, "Você saiu da conta neste computador.");
  EXPECT_TRUE(p.dispositivos.empty());
  EXPECT_EQ(p.login.Token, "");
  EXPECT_EQ(p.login.Email, "ana@exemplo.com");
  rede.set_value();
}

}  // namespace

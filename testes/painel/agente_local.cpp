// This computer's agent as the panel reads it, links it and turns it on.
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "base/hex.hpp"
#include "base/json.hpp"
#include "comum/ambiente.hpp"
#include "painel_teste.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/painel/vincular.hpp"

namespace {

using namespace visualizador;
using Resp = base::Resultado<conta::Resposta>;

// agente.json is a real file here, in a private home: the agent reads it too.
class AgenteLocal : public testes::PainelTeste, public teste::CasaDoTeste {
 public:
  void SetUp() override {
    testes::PainelTeste::SetUp();
    abrirCasa();
  }
  void TearDown() override {
    testes::PainelTeste::TearDown();
    fecharCasa();
  }
  std::string arquivo() { return caminhoAgente(); }
  void escrever(const std::string& texto) { teste::escreverTudo(arquivo(), texto); }
};

TEST_F(AgenteLocal, LerAgenteJson) {
  struct Caso {
    const char* nome;
    std::string texto;
    bool existe;
    std::string id, senha, conta;
  };
  const Caso casos[] = {
      {"minúsculas", R"({"id":"123456789","senha":"s1","conta":"a@b.c"})", true, "123456789", "s1", "a@b.c"},
      {"outras letras", R"({"ID":"123456789","Senha":"s1","CONTA":"a@b.c"})", true, "123456789", "s1", "a@b.c"},
      {"o último vence", R"({"ID":"111","id":"222"})", true, "222", "", ""},
      {"nulo é vazio", R"({"id":"1","senha":null,"conta":null,"outra":5})", true, "1", "", ""},
      {"id vazio", R"({"id":"","senha":"s1"})", false, "", "", ""},
      {"id número", R"({"id":123456789,"senha":"s1"})", false, "", "", ""},
      {"senha número", R"({"id":"1","senha":7})", false, "", "", ""},
      {"não é objeto", R"(["id","1"])", false, "", "", ""},
      {"quebrado", R"({"id":"1")", false, "", "", ""},
      // Longer than any real value: a planted or damaged file, not read field by field.
      {"id de 1 MB", R"({"id":")" + std::string(1 << 20, '1') + R"("})", false, "", "", ""},
      {"senha de 257 bytes", R"({"id":"1","senha":")" + std::string(257, 's') + R"("})", false, "", "", ""},
      {"conta de 256 bytes", R"({"id":"1","conta":")" + std::string(256, 'c') + R"("})", true, "1", "",
       std::string(256, 'c')},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    escrever(c.texto);
    auto a = lerAgenteLocal();
    EXPECT_EQ(a.existe, c.existe);
    EXPECT_EQ(a.ID, c.id);
    EXPECT_EQ(a.Senha, c.senha);
    EXPECT_EQ(a.Conta, c.conta);
  }
  std::filesystem::remove(arquivo());
  EXPECT_FALSE(lerAgenteLocal().existe);
}

TEST_F(AgenteLocal, VincularEscreveOArquivo) {
  ASSERT_TRUE(salvarImpressoes({{"srv:7070", std::string(64, 'a')}}));
  struct Caso {
    const char* nome;
    std::string servidor;  // JSON value of "servidor" before, empty for none
    bool trocados;
  };
  const Caso casos[] = {
      {"igual", R"("srv:7070")", false},
      {"ausente", "", true},
      {"outro", R"("velho:7070")", true},
      {"não é texto", "7070", true},
  };
  const auto chave = seguranca::ChaveConta("senha", "ana@exemplo.com");
  PedirConta pedir = [](const std::string&, const conta::Pedido& p, bool) -> Resp {
    EXPECT_EQ(p.Acao, "vincular");
    EXPECT_EQ(p.ID, "123456789");
    conta::Resposta r;
    r.Email = "ana@exemplo.com";
    r.Segredo = "segredo-1";
    return r;
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string antes = R"({"zeta":{"x":[1,2]},"id":"123456789","senha":"s1","impressao_servidor":"velha")";
    if (!c.servidor.empty()) antes += R"(,"servidor":)" + c.servidor;
    escrever(antes + "}");
    auto r = vincularEste("srv:7070", "tok", chave, "123456789", pedir);
    ASSERT_TRUE(r) << r.error().texto;
    const std::string depois = teste::lerTudo(arquivo());
    auto j = base::lerJson(depois);
    ASSERT_TRUE(j);
    EXPECT_EQ(base::textoDe(*j, "conta"), "ana@exemplo.com");
    EXPECT_EQ(base::textoDe(*j, "segredo"), "segredo-1");
    EXPECT_EQ(base::textoDe(*j, "chave_conta"), base::hex(chave));
    EXPECT_EQ(base::textoDe(*j, "impressao_servidor"), c.trocados ? std::string(64, 'a') : "velha");
    EXPECT_EQ(base::textoDe(*j, "servidor"), "srv:7070");
    EXPECT_EQ((*j)["zeta"], base::Json::parse(R"({"x":[1,2]})")) << "unknown keys stay";
    // Sorted keys, two spaces, no final line break, private.
    EXPECT_EQ(depois, base::escreverJson(*j, 2));
    EXPECT_EQ(depois.substr(0, 20), "{\n  \"chave_conta\": \"");
    EXPECT_NE(depois.back(), '\n');
    EXPECT_EQ(teste::modo(arquivo()), 0600u);
  }
}

TEST_F(AgenteLocal, VincularQueFalhaNaoTocaNoArquivo) {
  const std::string antes = R"({"id":"1"})";
  escrever(antes);
  auto r = vincularEste("srv:7070", "tok", {}, "1", [](const std::string&, const conta::Pedido&, bool) -> Resp {
    return base::falha("sessão expirada");
  });
  EXPECT_FALSE(r);
  EXPECT_EQ(teste::lerTudo(arquivo()), antes);
  std::filesystem::remove(arquivo());
  r = vincularEste("srv:7070", "tok", {}, "1",
                   [](const std::string&, const conta::Pedido&, bool) -> Resp { return conta::Resposta{}; });
  EXPECT_FALSE(r) << "linked on the server, but the file is missing: said";
  EXPECT_FALSE(std::filesystem::exists(arquivo())) << "the panel never creates it";
}

// The agent may read its file at any moment: it sees the old file or the new one, never a part.
TEST_F(AgenteLocal, LeitorNuncaVeMeioArquivo) {
  escrever(R"({"id":"123456789","senha":"s1","enchimento":")" + std::string(200000, 'x') + "\"}");
  std::atomic<bool> fim{false};
  std::atomic<int> leituras{0}, ruins{0};
  std::thread leitor([&] {
    while (!fim) {
      std::string t = teste::lerTudo(arquivo());
      if (!base::lerJson(t)) ++ruins;
      ++leituras;
    }
  });
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(alterarAgente([&](base::Json& j) { j["conta"] = "conta" + std::to_string(i); }));
  fim = true;
  leitor.join();
  EXPECT_EQ(ruins.load(), 0) << "de " << leituras.load() << " leituras";
}

TEST_F(AgenteLocal, LigarOAcesso) {
  agente = {false, "", "", "", false, "/x/agente"};
  auto& p = iniciar();
  struct Caso {
    const char* nome;
    base::Resultado<plataforma::SaidaPrograma> saida;
    std::string status;
  };
  const Caso casos[] = {
      {"código 2", plataforma::SaidaPrograma{2, "  palavra\n"}, "Não consegui ligar: palavra exit status 2"},
      {"sem saída", plataforma::SaidaPrograma{1, ""}, "Não consegui ligar:  exit status 1"},
      {"não iniciou", base::falha("exec: \"/x/agente\": permission denied"),
       "Não consegui ligar:  exec: \"/x/agente\": permission denied"},
  };
  int postagens = 0;
  std::vector<std::string> comando;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    p.dep.executarPrograma = [&](const std::vector<std::string>& a) {
      comando = a;
      return c.saida;
    };
    p.comando(idLigar);
    EXPECT_EQ(p.status, "Ligando o acesso a este computador…");
    processar(++postagens);
    EXPECT_EQ(p.status, c.status);
    EXPECT_TRUE(p.statusErro);
  }
  EXPECT_EQ(comando, (std::vector<std::string>{"/x/agente", "-instalar", "-silencioso"}));

  // Success: the agent is read again after a moment, and the sidebar changes.
  p.dep.executarPrograma = [](const std::vector<std::string>&) {
    return base::Resultado<plataforma::SaidaPrograma>(plataforma::SaidaPrograma{});
  };
  agente = {true, "123456789", "s1", "", true, "/x/agente"};
  p.comando(idLigar);
  processar(++postagens);
  EXPECT_EQ(p.status, "Acesso ligado. Ele volta sozinho quando você entrar no computador.");
  EXPECT_EQ(p.local, agente);
  EXPECT_FALSE(janela->at(botao(idLigar)).visivel);

  agente.exe.clear();
  p.temporizador(temporizadorLocal);
  p.comando(idLigar);
  EXPECT_EQ(p.status, "Não encontrei o agente junto do Tavel Quimora.");
}

TEST_F(AgenteLocal, AdicionarEstePC) {
  guardarLogin(testes::loginDeTeste(), seguranca::ChaveConta("x", "y"));
  // The panel still believes in an agent that is gone: the file decides.
  agente = {true, "123456789", "s1", "", true, ""};
  auto& p = iniciar();
  processar();
  EXPECT_TRUE(janela->at(botao(idAdicionar)).visivel);
  p.dep.lerAgenteLocal = [] { return visualizador::lerAgenteLocal(); };
  p.comando(idAdicionar);
  EXPECT_EQ(p.status, "Ligue o acesso a este computador primeiro (botão na barra da esquerda).");

  escrever(R"({"id":"123456789","senha":"s1"})");
  responder = [](const conta::Pedido& pedido) -> Resp {
    conta::Resposta r;
    r.Email = "ana@exemplo.com";
    r.Segredo = "seg";
    if (pedido.Acao == "vincular") r.Dispositivos.push_back({"123456789", "este", true, 0});
    return r;
  };
  p.comando(idAdicionar);
  EXPECT_EQ(p.status, "Adicionando este computador…");
  processar(2);
  EXPECT_EQ(p.status, "Pronto: este computador está na sua lista.");
  EXPECT_EQ(pedidos.back().pedido.Acao, "vincular");
  EXPECT_EQ(pedidos.back().pedido.Token, "tok-1");
  EXPECT_EQ(p.local.Conta, "ana@exemplo.com");
  EXPECT_FALSE(janela->at(botao(idAdicionar)).visivel) << "linked: the strip goes";
  EXPECT_EQ(p.dispositivos.size(), 1u);
}

// A settings folder that others can write to: what is in it is not used, and the panel says so
// and how to put it right.
TEST_F(AgenteLocal, PastaQueOutrosAlteramNaoEUsada) {
  escrever(R"({"id":"123456789","senha":"s1"})");
  ASSERT_EQ(::chmod(pastaPrograma().c_str(), 0777), 0);
  EXPECT_FALSE(lerAgenteLocal().existe);
  problemaConfiguracao = visualizador::problemaConfiguracao();
  auto& p = iniciar();
  EXPECT_TRUE(p.statusErro);
  EXPECT_NE(p.status.find("chmod 700 " + pastaPrograma()), std::string::npos) << p.status;

  ASSERT_EQ(::chmod(pastaPrograma().c_str(), 0700), 0);
  EXPECT_TRUE(lerAgenteLocal().existe);
  EXPECT_EQ(visualizador::problemaConfiguracao(), "");
}

}  // namespace

// The account service of the real servidor, request by request.
#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "comum/processos.hpp"
#include "ferramentas/cliente.hpp"
#include "plataforma/maquina.hpp"

namespace {

using namespace testes;
using namespace std::chrono_literals;
using nlohmann::json;

// One request on its own connection, as the viewer sends it; the reply's JSON or the server's text.
base::Resultado<json> pedir(const std::string& servidor, const json& pedido) {
  auto f = rede::discarTLS(servidor, seguranca::ConfigCliente("", nullptr), 10s);
  if (!f) return base::falha(f.error());
  (*f)->definirPrazo(rede::Relogio::now() + 30s);
  if (auto r = protocolo::Escrever(**f, protocolo::TipoConta, base::visao(pedido.dump())); !r)
    return base::falha(r.error());
  auto r = protocolo::esperar(**f, protocolo::TipoOK);
  if (!r) return base::falha(r.error());
  auto j = json::parse(base::texto(*r), nullptr, false);
  if (j.is_discarded()) return base::falha("resposta não é JSON");
  return j;
}

std::string login(const std::string& senha, const std::string& email) {
  auto k = seguranca::ChaveLogin(senha, email);
  return base::hex(base::Visao(k.data(), k.size()));
}

// What a viewer on this computer says it is when it signs in; our agents here say the same.
std::string maquinaDaqui() { return seguranca::hashMaquina(plataforma::guidMaquina()); }

std::string maiusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

class Contas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    servidor_ = new ServidorTeste({"-site", "https://site.exemplo"});
    agente_ = new AgenteTeste(servidor_->endereco(), {"-largura", "64", "-altura", "64"});
  }
  static void TearDownTestSuite() {
    delete agente_;
    delete servidor_;
  }
  base::Resultado<json> pedir(const json& p) { return ::pedir(servidor_->endereco(), p); }
  std::string criar(const std::string& email, const std::string& senha = "s3nh4") {
    auto r = pedir({{"acao", "criar"}, {"email", email}, {"login", login(senha, email)}, {"maquina", "w00"}});
    EXPECT_TRUE(r) << (r ? "" : r.error().texto);
    return r ? r->value("token", "") : "";
  }
  static ServidorTeste* servidor_;
  static AgenteTeste* agente_;
};
ServidorTeste* Contas::servidor_ = nullptr;
AgenteTeste* Contas::agente_ = nullptr;

TEST_F(Contas, CadaAcaoRespondeComOsMembrosUsados) {
  const std::string email = "bia@exemplo.com";
  auto criada = pedir({{"acao", "criar"}, {"email", email}, {"login", login("abc", email)}, {"maquina", "w1"}});
  ASSERT_TRUE(criada) << criada.error().texto;
  EXPECT_EQ(criada->value("token", "").size(), 64u);
  EXPECT_EQ(criada->value("email", ""), email);
  EXPECT_EQ(criada->value("site", ""), "https://site.exemplo");
  EXPECT_TRUE(criada->at("dispositivos").empty());

  auto entrou = pedir({{"acao", "entrar"},
                       {"email", " BIA@Exemplo.com "},
                       {"login", login("abc", email)},
                       {"maquina", maquinaDaqui()}});
  ASSERT_TRUE(entrou) << entrou.error().texto;
  std::string token = entrou->value("token", "");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(token, criada->value("token", ""));
  EXPECT_EQ(entrou->value("email", ""), email);

  auto vinculou = pedir({{"acao", "vincular"}, {"token", token}, {"id", agente_->id()}, {"nome", "sala"}});
  ASSERT_TRUE(vinculou) << vinculou.error().texto;
  EXPECT_EQ(vinculou->value("email", ""), email);
  EXPECT_EQ(vinculou->value("segredo", "").size(), 64u);
  ASSERT_EQ(vinculou->at("dispositivos").size(), 1u);
  auto d = vinculou->at("dispositivos")[0];
  EXPECT_EQ(d.value("id", ""), agente_->id());
  EXPECT_EQ(d.value("nome", ""), "sala");
  EXPECT_TRUE(d.value("online", false));  // its agent holds a control connection
  EXPECT_GT(d.value("visto", std::int64_t(0)), 0);

  auto lista = pedir({{"acao", "lista"}, {"token", token}, {"maquina", "w1"}});
  ASSERT_TRUE(lista) << lista.error().texto;
  EXPECT_EQ(lista->value("email", ""), email);
  EXPECT_EQ(lista->value("site", ""), "https://site.exemplo");
  EXPECT_EQ(lista->at("dispositivos").size(), 1u);
  EXPECT_FALSE(lista->contains("token"));

  // Another account cannot take the computer over.
  std::string outro = criar("caio@exemplo.com");
  auto tomar = pedir({{"acao", "vincular"}, {"token", outro}, {"id", agente_->id()}, {"nome", "x"}});
  ASSERT_FALSE(tomar);
  EXPECT_EQ(tomar.error().texto, "este computador já está em outra conta");
  auto tirar = pedir({{"acao", "desvincular"}, {"token", outro}, {"id", agente_->id()}});
  ASSERT_FALSE(tirar);
  EXPECT_EQ(tirar.error().texto, "este computador não está na sua conta");

  auto desvinculou = pedir({{"acao", "desvincular"}, {"token", token}, {"id", agente_->id()}});
  ASSERT_TRUE(desvinculou) << desvinculou.error().texto;
  EXPECT_TRUE(desvinculou->at("dispositivos").empty());

  ASSERT_TRUE(pedir({{"acao", "sair"}, {"token", token}}));
  auto depois = pedir({{"acao", "lista"}, {"token", token}});
  ASSERT_FALSE(depois);
  EXPECT_EQ(depois.error().texto, "sessão expirada");
  // The token issued at creation is still good: signing out ends only its own session.
  EXPECT_TRUE(pedir({{"acao", "lista"}, {"token", criada->value("token", "")}}));
}

// Knowing a computer's ID is not enough to put it in an account: the sign-in must come from the
// computer its agent runs on, and the secret of the link never moves the ID to another key.
TEST_F(Contas, SoOComputadorDoAgenteEntraNaConta) {
  const std::string id = "512340987";
  auto agente = testes::conexaoDeAgente(servidor_->endereco(), id, "w" + std::string(32, '1'));
  ASSERT_TRUE(agente) << agente.error().texto;
  auto entrar = [&](const std::string& email, const json& maquina) {
    json p = {{"acao", "criar"}, {"email", email}, {"login", login("s", email)}};
    if (!maquina.is_null()) p["maquina"] = maquina;
    auto r = pedir(p);
    EXPECT_TRUE(r) << r.error().texto;
    return r ? r->value("token", "") : "";
  };
  struct Caso {
    const char* nome;
    std::string id;
    json maquina;
    std::string erro;
  } casos[] = {
      {"outro computador", id, "w" + std::string(32, '2'),
       "só é possível adicionar à conta o computador em que você entrou nela"},
      {"entrada sem computador", id, nullptr,
       "não foi possível identificar o computador em que você entrou na conta; entre de novo nele"},
      {"computador desligado", "598765432", "w" + std::string(32, '1'),
       "o computador 598765432 precisa estar ligado e conectado ao servidor para entrar na conta"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string token = entrar("estranho" + std::to_string(++n) + "@exemplo.com", c.maquina);
    auto r = pedir({{"acao", "vincular"}, {"token", token}, {"id", c.id}, {"nome", "meu"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, c.erro);
  }
  {
    // An agent that does not say where it runs cannot be linked either.
    auto calado = testes::conexaoDeAgente(servidor_->endereco(), "587654321", "");
    ASSERT_TRUE(calado) << calado.error().texto;
    auto r = pedir({{"acao", "vincular"}, {"token", entrar("calado@exemplo.com", "w00")}, {"id", "587654321"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, "o computador 587654321 não informou sua identificação; atualize o programa nele");
  }

  // The owner, signed in on that computer, links it; the secret it gets does not let another key
  // take the ID while the agent's own key holds it.
  auto dono = pedir({{"acao", "vincular"},
                     {"token", entrar("dono.do.pc@exemplo.com", "w" + std::string(32, '1'))},
                     {"id", id},
                     {"nome", "meu"}});
  ASSERT_TRUE(dono) << dono.error().texto;
  auto outraChave =
      testes::conexaoDeAgente(servidor_->endereco(), id, "w" + std::string(32, '2'), dono->value("segredo", ""));
  ASSERT_FALSE(outraChave);
  EXPECT_EQ(outraChave.error().texto, "este ID pertence a outro computador");
}

TEST_F(Contas, ErrosTemTextoClaro) {
  const std::string email = "davi@exemplo.com";
  criar(email, "certa");
  struct Caso {
    const char* nome;
    json pedido;
    std::string erro;
  } casos[] = {
      {"criar de novo",
       {{"acao", "criar"}, {"email", email}, {"login", login("outra", email)}},
       "conta já existe para este e-mail"},
      {"criar de novo, outra caixa",
       {{"acao", "criar"}, {"email", "DAVI@exemplo.com"}, {"login", login("x", email)}},
       "conta já existe para este e-mail"},
      {"senha errada",
       {{"acao", "entrar"}, {"email", email}, {"login", login("errada", email)}},
       "e-mail ou senha incorretos"},
      {"conta inexistente",
       {{"acao", "entrar"}, {"email", "ninguem@exemplo.com"}, {"login", login("x", "n")}},
       "e-mail ou senha incorretos"},
      {"token desconhecido", {{"acao", "lista"}, {"token", std::string(64, 'a')}}, "sessão expirada"},
      {"sem token", {{"acao", "vincular"}, {"id", "123456789"}}, "sessão expirada"},
      {"ação desconhecida", {{"acao", "apagar"}, {"token", "x"}}, "ação desconhecida"},
      {"login que não é hexadecimal", {{"acao", "entrar"}, {"email", email}, {"login", "zz"}}, "pedido inválido"},
      {"login do tamanho certo sem ser hexadecimal",
       {{"acao", "entrar"}, {"email", email}, {"login", std::string(64, 'g')}},
       "pedido inválido"},
      // The verifier is made of the login's text, so the right key in capitals is another login.
      {"login certo em maiúsculas",
       {{"acao", "entrar"}, {"email", email}, {"login", maiusculas(login("certa", email))}},
       "pedido inválido"},
      {"membro de outro tipo", {{"acao", "entrar"}, {"email", 5}}, "pedido inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = pedir(c.pedido);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, c.erro);
  }
}

TEST_F(Contas, MetacaracteresDeSqlSaoGuardadosComoSao) {
  const std::string email = "o'hara\"; drop table contas;--@exemplo.com";
  const std::string nome = "sala'); DELETE FROM dispositivos; -- \\ % _ \xc3\xa9";
  std::string token = criar(email, "'; --");
  ASSERT_FALSE(token.empty());
  auto entrou = pedir({{"acao", "entrar"}, {"email", email}, {"login", login("'; --", email)}});
  ASSERT_TRUE(entrou) << entrou.error().texto;
  EXPECT_EQ(entrou->value("email", ""), email);

  const std::string id = "1' OR '1'='1";
  auto estranho = testes::conexaoDeAgente(servidor_->endereco(), id, "w00");
  ASSERT_TRUE(estranho) << estranho.error().texto;
  auto v = pedir({{"acao", "vincular"}, {"token", token}, {"id", id}, {"nome", nome}});
  ASSERT_TRUE(v) << v.error().texto;
  auto lista = pedir({{"acao", "lista"}, {"token", token}});
  ASSERT_TRUE(lista) << lista.error().texto;
  ASSERT_EQ(lista->at("dispositivos").size(), 1u);
  EXPECT_EQ(lista->at("dispositivos")[0].value("id", ""), id);
  EXPECT_EQ(lista->at("dispositivos")[0].value("nome", ""), nome);
  EXPECT_TRUE(lista->at("dispositivos")[0].value("online", false));
  // The other accounts are still there.
  EXPECT_EQ(pedir({{"acao", "criar"}, {"email", email}, {"login", login("x", email)}}).error().texto,
            "conta já existe para este e-mail");
}

TEST(ContasValidade, TokenVencidoDizSessaoExpirada) {
  ServidorTeste servidor({"-validade", "1s"});
  const std::string email = "eva@exemplo.com";
  auto r = pedir(servidor.endereco(), {{"acao", "criar"}, {"email", email}, {"login", login("x", email)}});
  ASSERT_TRUE(r) << r.error().texto;
  std::string token = r->value("token", "");
  // Waiting for time itself to pass: there is no event to wait on.
  std::this_thread::sleep_for(2100ms);
  auto lista = pedir(servidor.endereco(), {{"acao", "lista"}, {"token", token}});
  ASSERT_FALSE(lista);
  EXPECT_EQ(lista.error().texto, "sessão expirada");
}

TEST(ContasValidade, ContasSobrevivemAoReinicio) {
  PastaTemp dados;
  const std::string email = "fabi@exemplo.com";
  std::string token;
  {
    ServidorTeste s({}, dados.caminho());
    auto r = pedir(s.endereco(), {{"acao", "criar"}, {"email", email}, {"login", login("x", email)}});
    ASSERT_TRUE(r) << r.error().texto;
    token = r->value("token", "");
  }
  ServidorTeste s({}, dados.caminho());
  EXPECT_TRUE(pedir(s.endereco(), {{"acao", "entrar"}, {"email", email}, {"login", login("x", email)}}));
  EXPECT_TRUE(pedir(s.endereco(), {{"acao", "lista"}, {"token", token}}));
  // Neither the token nor the login proof is kept in clear in the database.
  std::string banco = lerArquivo(dados / "contas.db") + lerArquivo(dados / "contas.db-wal");
  EXPECT_EQ(banco.find(token), std::string::npos);
  EXPECT_EQ(banco.find(login("x", email)), std::string::npos);
}

}  // namespace

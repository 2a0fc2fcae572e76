// The saved login: its file form, that nothing secret is in clear, and that a file taken to
// another user or another computer loads but does not give up its key.
#include "visualizador/login.hpp"
#include "base/hex.hpp"

#include <regex>

#include "comum/ambiente.hpp"

namespace {

using namespace visualizador;
using teste::escreverTudo;
using teste::lerTudo;

const std::string tokenConta = "tok-7f3a9c1e55d2";

seguranca::Chave32 chaveDeTeste() {
  seguranca::Chave32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(0xA0 + i);
  return k;
}

class Login : public teste::ComPasta {
 protected:
  std::string arquivo() const { return pastaPrograma() + "/conta.json"; }
  void salvar() {
    auto k = chaveDeTeste();
    ASSERT_TRUE(salvarLogin("srv.exemplo:7070", "ana@exemplo.com", tokenConta, k));
  }
};

TEST_F(Login, FormaDoArquivo) {
  EXPECT_EQ(caminhoLogin(), arquivo());
  salvar();
  const std::string texto = lerTudo(arquivo());
  static const std::regex forma(
      "\\{\n"
      "  \"servidor\": \"srv\\.exemplo:7070\",\n"
      "  \"email\": \"ana@exemplo\\.com\",\n"
      "  \"token\": \"[A-Za-z0-9+/]+=*\",\n"
      "  \"chave_conta\": \"[A-Za-z0-9+/]+=*\"\n"
      "\\}");
  EXPECT_TRUE(std::regex_match(texto, forma)) << texto;
  EXPECT_EQ(teste::modo(arquivo()), 0600u);
  EXPECT_EQ(teste::modo(pastaPrograma()), 0700u);
}

TEST_F(Login, NadaSecretoEmClaro) {
  salvar();
  const std::string texto = lerTudo(arquivo());
  auto k = chaveDeTeste();
  const std::string chaveBruta(k.begin(), k.end());
  for (const std::string& segredo :
       {tokenConta, base::hex(k), seguranca::base64(k), chaveBruta, seguranca::base64(base::visao(tokenConta))})
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
}

TEST_F(Login, IdaEVolta) {
  salvar();
  auto l = carregarLogin();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Servidor, "srv.exemplo:7070");
  EXPECT_EQ(l->Email, "ana@exemplo.com");
  EXPECT_EQ(l->Token, tokenConta);
  auto k = chave(*l);
  ASSERT_TRUE(k) << k.error().texto;
  EXPECT_EQ(*k, chaveDeTeste());

  // Saving again keeps only the second login.
  auto outra = seguranca::Chave32{};
  ASSERT_TRUE(salvarLogin("b:1", "bia@exemplo.com", "t2", outra));
  l = carregarLogin();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Email, "bia@exemplo.com");
  EXPECT_EQ(l->Token, "t2");
  EXPECT_EQ(*chave(*l), outra);
}

// Copied to another computer, or opened by another user (another master key): the file still
// loads, its token being the sealed text, and the key does not open.
TEST_F(Login, OutroComputadorOuOutroUsuario) {
  struct {
    const char* nome;
    std::function<void(Login&)> mudar;
  } casos[] = {
      {"outroGuid", [](Login& t) { t.usarGuid("0f0e0d0c0b0a09080706050403020100\n"); }},
      {"outroUsuario", [](Login& t) { ::setenv("XDG_DATA_HOME", (t.raiz + "/outro-usuario").c_str(), 1); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ::setenv("XDG_DATA_HOME", (raiz + "/dados").c_str(), 1);
    usarGuid("3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    salvar();
    c.mudar(*this);
    auto l = carregarLogin();
    ASSERT_TRUE(l);
    EXPECT_NE(l->Token, tokenConta);
    auto k = chave(*l);
    ASSERT_FALSE(k);
    EXPECT_EQ(k.error().texto, erroChaveConta);
  }
}

TEST_F(Login, MesmoGuidEscritoDeOutroJeitoAindaAbre) {
  salvar();
  usarGuid("  3d1219c7c4c5404aaa1f6d2a48adfda4  \n\n");
  auto l = carregarLogin();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Token, tokenConta);
  EXPECT_TRUE(chave(*l));
}

TEST_F(Login, ArquivosEscritosAMao) {
  struct {
    const char* nome;
    std::string conteudo;  // empty: no file
    bool salvo;
    std::string token;
  } casos[] = {
      {"semArquivo", "", false, ""},
      {"naoJson", "{\"token\": ", false, ""},
      {"lista", "[1]", false, ""},
      {"tokenVazio", R"({"servidor":"s:1","email":"e","token":"","chave_conta":"AAAA"})", false, ""},
      {"tokenAusente", R"({"servidor":"s:1"})", false, ""},
      {"tokenNaoTexto", R"({"token":17})", false, ""},
      {"tokenEmClaro", R"({"servidor":"s:1","email":"e","token":"abc123","chave_conta":""})", true, "abc123"},
      // Valid Base64 that is no sealed blob is the token text as written.
      {"tokenBase64QualquerUm", R"({"token":"aGVsbG8="})", true, "aGVsbG8="},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove(arquivo());
    if (!c.conteudo.empty()) escreverTudo(arquivo(), c.conteudo);
    auto l = carregarLogin();
    ASSERT_EQ(l.has_value(), c.salvo);
    if (l) {
      EXPECT_EQ(l->Token, c.token);
    }
  }
}

TEST_F(Login, ChaveQueNaoAbre) {
  struct {
    const char* nome;
    std::string chaveConta;
    bool mensagemPropria;  // false: the Base64 decoder's own error
  } casos[] = {
      {"vazia", "", true},
      {"base64QueNaoESelo", seguranca::base64(base::visao("32 bytes de nada, nada de chave!")), true},
      {"naoBase64", "!!não é base64!!", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    loginSalvo l{"s:1", "e", "t", c.chaveConta};
    auto k = chave(l);
    ASSERT_FALSE(k);
    if (c.mensagemPropria)
      EXPECT_EQ(k.error().texto, erroChaveConta);
    else
      EXPECT_NE(k.error().texto, erroChaveConta);
  }
}

TEST_F(Login, SeloDeTamanhoErradoNaoEChave) {
  auto selado = protegerDPAPI(base::visao("curta"));
  ASSERT_TRUE(selado);
  auto k = chave(loginSalvo{"s:1", "e", "t", seguranca::base64(*selado)});
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error().texto, erroChaveConta);
}

TEST_F(Login, TokenEmClaroPassaASerSeladoAoSalvar) {
  escreverTudo(arquivo(), R"({"servidor":"s:1","email":"e","token":"abc123","chave_conta":""})");
  auto l = carregarLogin();
  ASSERT_TRUE(l);
  auto k = chaveDeTeste();
  ASSERT_TRUE(salvarLogin(l->Servidor, l->Email, l->Token, k));
  EXPECT_EQ(lerTudo(arquivo()).find("abc123"), std::string::npos);
  EXPECT_EQ(carregarLogin()->Token, "abc123");
}

TEST_F(Login, TokenVazioSalvaComoTextoVazio) {
  auto k = chaveDeTeste();
  ASSERT_TRUE(salvarLogin("s:1", "e", "", k));
  EXPECT_NE(lerTudo(arquivo()).find("\"token\": \"\",\n"), std::string::npos);
  EXPECT_FALSE(carregarLogin());
}

TEST_F(Login, FalhaAoSelarNaoMexeNoArquivo) {
  salvar();
  const std::string antes = lerTudo(arquivo());
  // The master key's folder cannot be made under a regular file.
  ::setenv("XDG_DATA_HOME", (arquivo() + "/dentro").c_str(), 1);
  auto k = chaveDeTeste();
  EXPECT_FALSE(salvarLogin("outro:1", "x@y", "t", k));
  EXPECT_EQ(lerTudo(arquivo()), antes);
}

TEST_F(Login, ApagarESemPasta) {
  apagarLogin();  // nothing there: nothing happens
  salvar();
  apagarLogin();
  EXPECT_FALSE(std::filesystem::exists(arquivo()));
  EXPECT_FALSE(carregarLogin());

  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(caminhoLogin(), "");
  auto k = chaveDeTeste();
  EXPECT_FALSE(salvarLogin("s:1", "e", "t", k));
  EXPECT_FALSE(carregarLogin());
  apagarLogin();
}

}  // namespace

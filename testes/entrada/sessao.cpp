// From the command line to the inputs of a session: ID, key source, mode byte, server, name.
#include "comum/ambiente.hpp"
#include "protocolo/mensagens.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/login.hpp"
#include "visualizador/programa.hpp"

namespace {

using namespace visualizador;

class Sessao : public teste::ComPasta {};

TEST_F(Sessao, IdENomeMostrado) {
  struct {
    std::string id, nome;
    std::string idEsperado, nomeEsperado;
  } casos[] = {
      {"123456789", "", "123456789", "123 456 789"},
      {"123 456 789", "", "123456789", "123 456 789"},
      {" 1 2 3 4 5 6 7 8 9 ", "", "123456789", "123 456 789"},
      {"   ", "", "", ""},
      {"12345678", "", "12345678", "12345678"},
      {"1234567890", "", "1234567890", "1234567890"},
      {"123\t456\t78", "", "123\t456\t78", "123\t456\t78"},              // only U+0020 goes
      {"12345678\xC2\xA0", "", "12345678\xC2\xA0", "12345678\xC2\xA0"},  // 10 bytes, no-break space kept
      {"abcdefghi", "", "abcdefghi", "abc def ghi"},
      {"123456789", "987654321", "123456789", "987654321"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.id);
    LinhaDeComando l;
    l.id = c.id;
    l.nome = c.nome;
    l.senha = "s";
    auto p = prepararSessao(l, "");
    ASSERT_TRUE(p) << p.error().texto;
    EXPECT_EQ(p->id, c.idEsperado);
    EXPECT_EQ(p->nome, c.nomeEsperado);
    EXPECT_EQ(p->modo, protocolo::ModoSenhaComputador);
  }
  EXPECT_EQ(tituloSessao("123 456 789", "direto"), "Tavel Quimora - 123 456 789 (direto)");
}

TEST_F(Sessao, SenhaDoComputador) {
  struct {
    const char* nome;
    std::string senha, ambiente;
    std::string usada;  // empty: the fatal error
  } casos[] = {
      {"opcao", "abc", "", "abc"},
      {"ambiente", "", "xyz", "xyz"},
      {"opcaoVenceAmbiente", "abc", "xyz", "abc"},
      {"nenhuma", "", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    LinhaDeComando l;
    l.id = "123 456 789";
    l.senha = c.senha;
    auto p = prepararSessao(l, c.ambiente);
    if (c.usada.empty()) {
      ASSERT_FALSE(p);
      EXPECT_EQ(p.error().texto, erroSemSenha);
      continue;
    }
    ASSERT_TRUE(p) << p.error().texto;
    EXPECT_EQ(p->modo, protocolo::ModoSenhaComputador);
    // The key is over the ID without its spaces.
    EXPECT_EQ(p->calcularChave(), seguranca::Chave(c.usada, "123456789"));
  }
}

TEST_F(Sessao, ContaSalva) {
  seguranca::Chave32 k{};
  k.fill(7);
  ASSERT_TRUE(salvarLogin("salvo:7070", "e@x", "tok", k));
  struct {
    const char* nome;
    std::string servidor;
    std::string servidorEsperado;
  } casos[] = {
      {"servidorDoLogin", "", "salvo:7070"},
      {"servidorDaLinhaVence", "outro:1", "outro:1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    LinhaDeComando l;
    l.id = "1";
    l.conta = true;
    l.senha = "ignorada";
    l.servidor = c.servidor;
    auto p = prepararSessao(l, "também ignorada");
    ASSERT_TRUE(p) << p.error().texto;
    EXPECT_EQ(p->modo, protocolo::ModoConta);
    EXPECT_EQ(p->calcularChave(), k);
    EXPECT_EQ(p->servidor, c.servidorEsperado);
  }
}

TEST_F(Sessao, ContaQueNaoServe) {
  LinhaDeComando l;
  l.id = "1";
  l.conta = true;
  l.senha = "s";
  auto p = prepararSessao(l, "");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().texto, erroSemLogin);

  // Saved under another user's master key: loads, but its key does not open.
  seguranca::Chave32 k{};
  ASSERT_TRUE(salvarLogin("s:1", "e@x", "tok", k));
  ::setenv("XDG_DATA_HOME", (raiz + "/outro").c_str(), 1);
  p = prepararSessao(l, "");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().texto, erroChaveConta);
}

TEST_F(Sessao, ServidorSemOpcao) {
  LinhaDeComando l;
  l.id = "1";
  l.senha = "s";
  EXPECT_EQ(prepararSessao(l, "")->servidor, protocolo::ServidorPadrao);
  ASSERT_TRUE(definirServidor("escolhido:9"));
  EXPECT_EQ(prepararSessao(l, "")->servidor, "escolhido:9");
  l.servidor = "dado:1";
  EXPECT_EQ(prepararSessao(l, "")->servidor, "dado:1");
}

}  // namespace

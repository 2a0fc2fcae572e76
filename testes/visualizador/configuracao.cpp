// The settings file: its exact form, its permissions, what a damaged file gives, and the pins.
#include "visualizador/configuracao.hpp"

#include <sys/stat.h>

#include "comum/ambiente.hpp"
#include "protocolo/mensagens.hpp"

namespace {

using namespace visualizador;
using teste::escreverTudo;
using teste::lerTudo;

class Configuracao : public teste::ComPasta {
 protected:
  std::string arquivo() const { return pastaPrograma() + "/visualizador.json"; }
};

TEST_F(Configuracao, FormaDoArquivoEPermissoes) {
  EXPECT_EQ(caminhoImpressoes(), arquivo());
  // Keys in byte order: upper case before "_" before lower case.
  ASSERT_TRUE(salvarImpressoes({{"b:1", "f2"}, {"_servidor", "x:7"}, {"a:1", "f1"}, {"Z:1", "f0"}}));
  EXPECT_EQ(lerTudo(arquivo()),
            "{\n"
            "  \"Z:1\": \"f0\",\n"
            "  \"_servidor\": \"x:7\",\n"
            "  \"a:1\": \"f1\",\n"
            "  \"b:1\": \"f2\"\n"
            "}");
  EXPECT_EQ(teste::modo(arquivo()), 0600u);
  EXPECT_EQ(teste::modo(pastaPrograma()), 0700u);

  ASSERT_TRUE(salvarImpressoes({}));
  EXPECT_EQ(lerTudo(arquivo()), "{}");
}

TEST_F(Configuracao, ArquivoRuimDaOQuePuder) {
  struct {
    const char* nome;
    std::string conteudo;
    Impressoes esperado;
  } casos[] = {
      {"ausente", "", {}},
      {"naoJson", "{\"a\": \"b\"", {}},
      {"lista", "[\"a\"]", {}},
      {"texto", "\"a\"", {}},
      {"membrosNaoTexto", R"({"a:1":"f","b:1":7,"c:1":null,"d:1":{"x":"y"}})", {{"a:1", "f"}}},
      {"vazio", "{}", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove(arquivo());
    if (std::string(c.nome) != "ausente") escreverTudo(arquivo(), c.conteudo);
    EXPECT_EQ(carregarImpressoes(), c.esperado);
    EXPECT_EQ(servidorAtual(), protocolo::ServidorPadrao);
  }
}

TEST_F(Configuracao, AprenderRecarregaENaoTroca) {
  auto aprender = aprenderImpressao("h:7070");
  // Written by another process after this one looked at the file.
  ASSERT_TRUE(salvarImpressoes({{"outro:1", "aa"}, {"_servidor", "s:1"}}));
  aprender("f1");
  EXPECT_EQ(carregarImpressoes(), (Impressoes{{"outro:1", "aa"}, {"_servidor", "s:1"}, {"h:7070", "f1"}}));
  EXPECT_EQ(impressaoDe("h:7070"), "f1");
  // The address is the exact text: no normalisation.
  EXPECT_EQ(impressaoDe("H:7070"), "");
  EXPECT_EQ(impressaoDe("h:07070"), "");

  // A pin, once stored, stays.
  aprenderImpressao("h:7070")("f2");
  EXPECT_EQ(impressaoDe("h:7070"), "f1");
}

TEST_F(Configuracao, DefinirServidor) {
  struct {
    std::string escolha;
    bool fica;  // whether "_servidor" ends up in the file
  } casos[] = {
      {"outro:7070", true},
      {"", false},
      {protocolo::ServidorPadrao, false},
      {protocolo::ServidorPadrao + " ", true},  // byte comparison: not the default
      {"LOCALHOST:7070", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escolha);
    ASSERT_TRUE(salvarImpressoes({{"_servidor", "antes:1"}, {"h:1", "f"}}));
    ASSERT_TRUE(definirServidor(c.escolha));
    auto mapa = carregarImpressoes();
    EXPECT_EQ(mapa.count("_servidor"), c.fica ? 1u : 0u);
    EXPECT_EQ(mapa.at("h:1"), "f");
    EXPECT_EQ(servidorAtual(), c.fica ? c.escolha : protocolo::ServidorPadrao);
  }
}

TEST_F(Configuracao, ServidorVazioNoArquivoValePadrao) {
  ASSERT_TRUE(salvarImpressoes({{"_servidor", ""}}));
  EXPECT_EQ(servidorAtual(), protocolo::ServidorPadrao);
}

// Nothing can be written: the writers say so, and a pin learned is let go with one log line
// however many are learned.
TEST_F(Configuracao, SemPastaDeConfiguracaoNadaFica) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(caminhoImpressoes(), "");
  EXPECT_FALSE(salvarImpressoes({{"h:1", "f"}}));
  testing::internal::CaptureStderr();
  aprenderImpressao("h:1")("f");
  aprenderImpressao("h:2")("g");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("não guardei a impressão do servidor"), std::string::npos) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  EXPECT_FALSE(definirServidor("outro:1"));
  EXPECT_EQ(impressaoDe("h:1"), "");
  EXPECT_EQ(servidorAtual(), protocolo::ServidorPadrao);
  EXPECT_FALSE(std::filesystem::exists(raiz + "/config"));
}

// The settings folder of the user's own made by someone as 0755 still keeps the server's pin, and
// is closed to others; one that is a link is not written through.
TEST_F(Configuracao, PastaJaExistenteAbertaGuardaOPino) {
  struct {
    const char* nome;
    bool link;
    bool guarda;
  } casos[] = {
      {"pastaDoUsuario0755", false, true},
      {"link", true, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove_all(raiz + "/config");
    const std::string alvo = c.link ? raiz + "/alvo-" + c.nome : pastaPrograma();
    std::filesystem::create_directories(alvo);
    ::chmod(alvo.c_str(), 0755);
    if (c.link) {
      std::filesystem::create_directories(raiz + "/config");
      std::filesystem::create_directory_symlink(alvo, pastaPrograma());
    }
    testing::internal::CaptureStderr();
    aprenderImpressao("h:7070")("f1");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(impressaoDe("h:7070"), c.guarda ? "f1" : "") << log;
    EXPECT_EQ(teste::modo(alvo), c.guarda ? 0700u : 0755u);
    EXPECT_EQ(std::filesystem::exists(alvo + "/visualizador.json"), c.guarda);
    if (c.guarda) {
      EXPECT_NE(log.find(pastaPrograma() + " podia ser lida"), std::string::npos) << log;
    }
  }
}

TEST_F(Configuracao, PastasQueFaltamSaoCriadas) {
  ::setenv("XDG_CONFIG_HOME", (raiz + "/nao/existe").c_str(), 1);
  ASSERT_TRUE(salvarImpressoes({{"h:1", "f"}}));
  EXPECT_EQ(lerTudo(raiz + "/nao/existe/TavelQuimora/visualizador.json"), "{\n  \"h:1\": \"f\"\n}");
  EXPECT_EQ(teste::modo(raiz + "/nao/existe/TavelQuimora"), 0700u);
}

}  // namespace

// The settings file: its exact form, its permissions, what a damaged file gives, and the pins.
#include "visualizador/configuracao.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "comum/ambiente.hpp"
#include "protocolo/mensagens.hpp"
#include "visualizador/login.hpp"
#include "visualizador/painel/agente_local.hpp"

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

// Many first contacts at once, from two processes of twenty threads each: every pin reaches the
// file, none is written over by a process that read the file before another's pin was in it.
TEST_F(Configuracao, PrimeirosContatosAoMesmoTempoGuardamTodosOsPinos) {
  constexpr int processos = 2, threads = 20;
  ASSERT_TRUE(salvarImpressoes({}));
  std::vector<pid_t> filhos;
  for (int p = 0; p < processos; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<std::thread> ts;
      for (int t = 0; t < threads; ++t)
        ts.emplace_back([p, t] {
          const std::string n = std::to_string(p) + "-" + std::to_string(t);
          aprenderImpressao("h" + n + ":7070")("f" + n);
        });
      for (auto& t : ts) t.join();
      ::_exit(0);
    }
    filhos.push_back(pid);
  }
  for (pid_t f : filhos) {
    int estado = 0;
    ASSERT_EQ(::waitpid(f, &estado, 0), f);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
  const auto mapa = carregarImpressoes();
  EXPECT_EQ(mapa.size(), std::size_t(processos * threads));
  for (int p = 0; p < processos; ++p)
    for (int t = 0; t < threads; ++t) {
      const std::string n = std::to_string(p) + "-" + std::to_string(t);
      EXPECT_EQ(impressaoDe("h" + n + ":7070"), "f" + n);
    }
}

// A FIFO in place of a settings file reads as no file, at once: nothing waits for a writer.
TEST_F(Configuracao, FifoNoLugarDoArquivoNaoPrende) {
  std::filesystem::create_directories(pastaPrograma());
  ::chmod(pastaPrograma().c_str(), 0700);
  struct Caso {
    const char* nome;
    std::function<bool()> leuAlgo;
  } casos[] = {
      {"visualizador.json",
       [] { return !carregarImpressoes().empty() || servidorAtual() != protocolo::ServidorPadrao; }},
      {"conta.json", [] { return carregarLogin().has_value(); }},
      {"agente.json", [] { return lerAgenteLocal().existe; }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string fifo = pastaPrograma() + "/" + c.nome;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    auto leitura = std::async(std::launch::async, c.leuAlgo);
    const bool terminou = leitura.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!terminou) {
      // Lets the stuck reader go, so that the test can end.
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      if (fd >= 0) ::close(fd);
    }
    const bool leu = leitura.get();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(terminou) << "the read waited for a writer";
    EXPECT_FALSE(leu);
    EXPECT_NE(log.find("não é um arquivo comum"), std::string::npos) << log;
    std::filesystem::remove(fifo);
  }
}

// Settings in a folder others can write to, or in files of another user, are not used: a planted
// pin would block the real server, a planted "_servidor" would steer sessions and the sign-in.
// What is wrong, and how to put it right, is told.
TEST_F(Configuracao, ArquivosQueOutrosAlteramNaoSaoUsados) {
  const std::string plantado = R"({"_servidor":"mau.exemplo:7070","h:7070":"pino-plantado"})";
  struct Caso {
    const char* nome;
    unsigned modoPasta, modoArquivo;
    uid_t donoArquivo;     // 0: the test's own user
    const char* conselho;  // nullptr: trusted
  } casos[] = {
      {"pasta 0700", 0700, 0600, 0, nullptr},
      {"pasta 0755", 0755, 0644, 0, nullptr},
      {"pasta 0777", 0777, 0600, 0, "chmod 700"},
      {"pasta 0770", 0770, 0600, 0, "chmod 700"},
      {"pasta 1777", 01777, 0600, 0, "chmod 700"},
      {"arquivo 0666", 0700, 0666, 0, "chmod 600"},
      {"arquivo de outro usuário", 0700, 0600, 65534, "outro usuário"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.donoArquivo != 0 && ::geteuid() != 0) {
      std::cout << "[  SKIPPED ] " << c.nome << ": only root can give a file to another user\n";
      continue;
    }
    std::filesystem::remove_all(pastaPrograma());
    escreverTudo(arquivo(), plantado);
    ASSERT_EQ(::chmod(arquivo().c_str(), c.modoArquivo), 0);
    if (c.donoArquivo != 0) {
      ASSERT_EQ(::chown(arquivo().c_str(), c.donoArquivo, c.donoArquivo), 0);
    }
    ASSERT_EQ(::chmod(pastaPrograma().c_str(), c.modoPasta), 0);
    testing::internal::CaptureStderr();
    const std::string servidor = servidorAtual(), pino = impressaoDe("h:7070");
    const std::string problema = problemaConfiguracao();
    // A file that is not trusted is not written back with its planted entries either. (A folder
    // is made owner-only by the write; the files in it are then ours, or refused as another's.)
    if (c.modoPasta == 0700) aprenderImpressao("outro:7070")("f2");
    const std::string log = testing::internal::GetCapturedStderr();
    if (!c.conselho) {
      EXPECT_EQ(servidor, "mau.exemplo:7070");
      EXPECT_EQ(pino, "pino-plantado");
      EXPECT_EQ(problema, "");
      continue;
    }
    EXPECT_EQ(servidor, protocolo::ServidorPadrao);
    EXPECT_EQ(pino, "");
    EXPECT_NE(problema.find(c.conselho), std::string::npos) << problema;
    EXPECT_NE(log.find(c.conselho), std::string::npos) << log;
    EXPECT_EQ(lerTudo(arquivo()), plantado);
  }
}

}  // namespace

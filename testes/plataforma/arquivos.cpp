// Whole-file reads and the private writes of the settings files, on the real file system.
#include "plataforma/arquivos.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "pasta_do_teste.hpp"

namespace {

using namespace plataforma;
using namespace teste_plataforma;

class Arquivos : public PastaDoTeste {
 public:
  // The names in a folder, to see that nothing was left behind.
  std::set<std::string> nomesEm(const std::string& pasta) const {
    std::set<std::string> nomes;
    for (const auto& e : std::filesystem::directory_iterator(caminho(pasta))) nomes.insert(utf8(e.path().filename()));
    return nomes;
  }
};

TEST_F(Arquivos, LerRespeitaOLimite) {
  const std::string arquivo = junto(raiz, "dez");
  escrever(arquivo, std::string(10, 'x'));
  struct {
    std::size_t limite;
    bool le;
  } casos[] = {{10, true}, {11, true}, {9, false}, {0, false}};
  for (const auto& c : casos) {
    auto r = lerArquivo(arquivo, c.limite);
    EXPECT_EQ(r.has_value(), c.le) << c.limite;
    if (r) {
      EXPECT_EQ(*r, std::string(10, 'x'));
    }
  }
  auto vazio = junto(raiz, "vazio");
  escrever(vazio, "");
  EXPECT_EQ(lerArquivo(vazio, 0).value_or("?"), "");
  auto falta = lerArquivo(junto(raiz, "nao-existe"));
  ASSERT_FALSE(falta);
  EXPECT_NE(falta.error().texto.find("nao-existe"), std::string::npos) << falta.error().texto;
}

// Binary content, including zero bytes and line ends, comes back byte for byte.
TEST_F(Arquivos, EscreverCriaPastasESubstitui) {
  const std::string pasta = junto(junto(configuracao, "a"), "b"), arquivo = junto(pasta, "x.json");
  const std::string primeiro("um\r\n\0dois\n", 10);
  ASSERT_TRUE(escreverPrivado(arquivo, primeiro));
  EXPECT_EQ(ler(arquivo), primeiro);
  ASSERT_TRUE(escreverPrivado(arquivo, "segundo"));
  EXPECT_EQ(ler(arquivo), "segundo");
  ASSERT_TRUE(escreverPrivado(arquivo, ""));
  EXPECT_EQ(ler(arquivo), "");
  EXPECT_EQ(nomesEm(pasta), std::set<std::string>{"x.json"});
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::status(arquivo).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

TEST_F(Arquivos, EscreverOndeNaoDa) {
  const std::string ocupado = junto(raiz, "ocupado");
  escrever(ocupado, "um arquivo, não uma pasta");
  struct {
    const char* nome;
    std::string arquivo;
    Pasta pasta;
  } casos[] = {
      {"pastaQueEArquivo", junto(ocupado, "x"), Pasta::privada},
      {"pastaComumQueEArquivo", junto(junto(ocupado, "sub"), "x"), Pasta::comum},
      {"pastaExistenteQueFalta", junto(junto(raiz, "falta"), "x"), Pasta::existente},
      {"caminhoVazio", "", Pasta::privada},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_FALSE(escreverPrivado(c.arquivo, "x", c.pasta));
  }
  EXPECT_EQ(ler(ocupado), "um arquivo, não uma pasta");
  EXPECT_EQ(nomesEm(raiz), (std::set<std::string>{"ocupado"}));
}

TEST_F(Arquivos, PastaPrivada) {
  const std::string funda = junto(junto(configuracao, "x"), "y");
  ASSERT_TRUE(criarPastaPrivada(funda));
  EXPECT_TRUE(std::filesystem::is_directory(caminho(funda)));
  EXPECT_TRUE(criarPastaPrivada(funda)) << "a folder already there";
  const std::string arquivo = junto(raiz, "arquivo");
  escrever(arquivo, "x");
  EXPECT_FALSE(criarPastaPrivada(arquivo));
  EXPECT_FALSE(criarPastaPrivada(""));
  EXPECT_TRUE(sincronizarPasta(funda));
}

#ifndef _WIN32
// A folder of the user's own that others may read or enter is closed and used, once, with a log
// line; a link or another user's folder is refused and left as it is.
TEST_F(Arquivos, PastaPrivadaJaExistente) {
  struct {
    const char* nome;
    unsigned modo;
    bool link, outroDono, aceita;
    std::string_view recusa;  // part of the refusal's text
  } casos[] = {
      {"fechada", 0700, false, false, true, ""},
      {"mkdir", 0755, false, false, true, ""},
      {"grupo", 0750, false, false, true, ""},
      {"soEntrar", 0711, false, false, true, ""},
      {"todosEscrevem", 0777, false, false, true, ""},
      {"especiais", 02755, false, false, true, ""},
      {"link", 0700, true, false, false, "não é uma pasta comum"},
      {"outroDono", 0755, false, true, false, "pertence a outro usuário (uid 65534)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The last case.
    if (c.outroDono && ::geteuid() != 0) GTEST_SKIP() << "precisa de root para dar a pasta a outro usuário";
    const std::string pasta = junto(junto(raiz, c.nome), "TavelQuimora");
    const std::string real = c.link ? junto(raiz, std::string(c.nome) + "-alvo") : pasta;
    std::filesystem::create_directories(caminho(real));
    ASSERT_EQ(::chmod(real.c_str(), c.modo), 0);
    if (c.outroDono) {
      ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }
    if (c.link) {
      std::filesystem::create_directories(caminho(pasta).parent_path());
      std::filesystem::create_directory_symlink(caminho(real), caminho(pasta));
    }
    const auto arquivo = junto(pasta, "visualizador.json");

    testing::internal::CaptureStderr();
    auto r = escreverPrivado(arquivo, "{}");
    auto log = testing::internal::GetCapturedStderr();
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(r.has_value(), c.aceita) << (r ? "" : r.error().texto);
    if (c.aceita) {
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_EQ(ler(arquivo), "{}");
      char modo[8];
      std::snprintf(modo, sizeof modo, "%04o", c.modo);
      if (c.modo == 0700) {
        EXPECT_EQ(log, "");
      } else {
        EXPECT_NE(log.find(pasta), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("(modo ") + modo + ")"), std::string::npos) << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << "uma linha: " << log;
      }
      // Closed already: nothing more to log.
      testing::internal::CaptureStderr();
      EXPECT_TRUE(escreverPrivado(arquivo, "{}"));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    } else {
      EXPECT_NE(r.error().texto.find(c.recusa), std::string::npos) << r.error().texto;
      EXPECT_NE(r.error().texto.find("recusada"), std::string::npos) << r.error().texto;
      EXPECT_EQ(st.st_mode & 07777, c.modo) << "a pasta recusada foi mudada";
      EXPECT_FALSE(std::filesystem::exists(caminho(junto(real, "visualizador.json"))));
      EXPECT_EQ(log, "");
    }
  }
}
#endif

TEST_F(Arquivos, CriarUmaVezOPrimeiroFica) {
  const std::string arquivo = junto(junto(dados, "TavelQuimora"), "chave");
  ASSERT_TRUE(criarPrivadoUmaVez(arquivo, "primeiro"));
  ASSERT_TRUE(criarPrivadoUmaVez(arquivo, "segundo"));
  EXPECT_EQ(ler(arquivo), "primeiro");
  EXPECT_EQ(nomesEm(junto(dados, "TavelQuimora")), std::set<std::string>{"chave"});
}

// Creators racing: every one succeeds, one content stays whole, and no temporary file is left.
TEST_F(Arquivos, CriarUmaVezDeVariasThreads) {
  const std::string pasta = junto(dados, "corrida"), arquivo = junto(pasta, "chave");
  constexpr int n = 8;
  std::vector<base::Vazio> resultados(n);
  {
    std::vector<std::jthread> ts;
    for (int i = 0; i < n; ++i)
      ts.emplace_back([&, i] { resultados[i] = criarPrivadoUmaVez(arquivo, std::string(1000, char('a' + i))); });
  }
  for (const auto& r : resultados) EXPECT_TRUE(r) << r.error().texto;
  const std::string conteudo = ler(arquivo);
  ASSERT_EQ(conteudo.size(), 1000u);
  EXPECT_EQ(conteudo, std::string(1000, conteudo[0]));
  EXPECT_EQ(nomesEm(pasta), std::set<std::string>{"chave"});
}

TEST_F(Arquivos, GuardarDeLadoNuncaPorCimaDeOutro) {
  const std::string arquivo = junto(raiz, "chave-mestra");
  const std::string esperados[] = {arquivo + ".danificado", arquivo + ".danificado.1", arquivo + ".danificado.2"};
  for (int i = 0; i < 3; ++i) {
    escrever(arquivo, "versao " + std::to_string(i));
    auto r = guardarDeLado(arquivo);
    ASSERT_TRUE(r) << r.error().texto;
    EXPECT_EQ(*r, esperados[i]);
    EXPECT_FALSE(std::filesystem::exists(caminho(arquivo)));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ler(esperados[i]), "versao " + std::to_string(i));
  EXPECT_FALSE(guardarDeLado(arquivo)) << "nothing there to move";
}

// One holder at a time, whether the other is a thread of this process or another process; a
// lock not had in time is an error, and one let go can be taken again.
TEST_F(Arquivos, TravaUmDonoPorVez) {
  const std::string trava = junto(raiz, "x.trava");
  auto primeira = travar(trava, std::chrono::milliseconds(0));
  ASSERT_TRUE(primeira) << primeira.error().texto;
  auto segunda = travar(trava, std::chrono::milliseconds(50));
  EXPECT_FALSE(segunda);
  std::atomic<bool> pegou{false};
  std::thread outra([&] {
    auto t = travar(trava, std::chrono::seconds(20));
    pegou = t.has_value();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pegou);
  *primeira = Trava();  // lets go
  outra.join();
  EXPECT_TRUE(pegou);
}

#ifndef _WIN32
// A writer killed mid-write leaves its temporary copy, which may hold sealed secrets: the next
// write removes those of processes that are gone, and nothing else.
TEST_F(Arquivos, EscreverApagaRestosDeEscritoresMortos) {
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(filho, nullptr, 0), filho);
  const std::string pasta = junto(configuracao, "TavelQuimora"), arquivo = junto(pasta, "conta.json");
  const std::string morto = "conta.json.tmp" + std::to_string(filho) + "-12345";
  const std::string vivo = "conta.json.tmp" + std::to_string(::getppid()) + "-777";
  const std::set<std::string> ficam = {"conta.json", vivo, "conta.json.tmpabc",
                                       "outro.json.tmp" + std::to_string(filho) + "-1",
                                       "conta.json.tmp" + std::to_string(filho) + "-1-2"};
  ASSERT_TRUE(escreverPrivado(arquivo, "antes"));
  for (const auto& nome : ficam)
    if (nome != "conta.json") escrever(junto(pasta, nome), "selado");
  escrever(junto(pasta, morto), "selado");
  ASSERT_TRUE(escreverPrivado(arquivo, "depois"));
  EXPECT_EQ(nomesEm(pasta), ficam);
}
#endif

}  // namespace

// Starting programs, the browser opener and the process list, against real programs.
#include "plataforma/sistema.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "comum/ambiente.hpp"
#include "plataforma/processos.hpp"

namespace {

using namespace plataforma;

class Sistema : public teste::ComPasta {};

TEST_F(Sistema, ArgumentosChegamComoEstaoSemShell) {
  auto s = executarPrograma({"printf", "%s|", "a b", "$(echo x)", ";", "*", ""});
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_EQ(s->status, 0);
  EXPECT_EQ(s->texto, "a b|$(echo x)|;|*||");
}

TEST_F(Sistema, AmbienteExtraSobrepoe) {
  ::setenv("TQ_ANTIGA", "fica", 1);
  auto s = executarPrograma({"env"}, {"TQ_NOVA=1", "HOME=/outra casa"});
  ASSERT_TRUE(s) << s.error().texto;
  const std::string linhas = "\n" + s->texto;
  EXPECT_NE(linhas.find("\nTQ_NOVA=1\n"), std::string::npos);
  EXPECT_NE(linhas.find("\nHOME=/outra casa\n"), std::string::npos);
  EXPECT_NE(linhas.find("\nTQ_ANTIGA=fica\n"), std::string::npos);
  EXPECT_EQ(linhas.find("\nHOME=" + raiz), std::string::npos);
}

TEST_F(Sistema, StatusESaidaDeErro) {
  struct {
    std::vector<std::string> argv;
    int status;
    bool temTexto;
  } casos[] = {
      {{"true"}, 0, false},
      {{"false"}, 1, false},
      {{"sh", "-c", "echo no erro >&2; exit 7"}, 7, true},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argv.back());
    auto s = executarPrograma(c.argv);
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_EQ(s->status, c.status);
    EXPECT_EQ(!s->texto.empty(), c.temTexto);

    auto p = iniciarPrograma(c.argv);
    ASSERT_TRUE(p);
    auto st = p->esperar();
    ASSERT_TRUE(st);
    EXPECT_EQ(*st, c.status);
  }
}

TEST_F(Sistema, ProgramaQueNaoExiste) {
  EXPECT_FALSE(executarPrograma({"programa-que-nao-existe-tq"}));
  EXPECT_FALSE(iniciarPrograma({"/nao/existe/programa"}));
  EXPECT_FALSE(iniciarPrograma({}));
}

// The URL reaches the opener as one argument, with nothing in it interpreted.
TEST_F(Sistema, AbrirPaginaPassaAURLInteira) {
  const std::string bin = raiz + "/bin", fifo = raiz + "/recebido";
  std::filesystem::create_directories(bin);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  teste::escreverTudo(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + fifo + "'\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string caminhoAntigo = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin + ":" + caminhoAntigo).c_str(), 1);

  const std::string url = "https://exemplo.com/ajuda?a=1&b=$(touch " + raiz + "/pwn) 'x'";
  auto r = abrirPagina(url);
  ::setenv("PATH", caminhoAntigo.c_str(), 1);
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ(teste::lerTudo(fifo), "1\n" + url + "\n");  // blocks until the opener writes
  EXPECT_FALSE(std::filesystem::exists(raiz + "/pwn"));
}

TEST_F(Sistema, ExecutavelENomeDoComputador) {
  auto c = caminhoExecutavel();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->ends_with("/testes_plataforma")) << *c;
  EXPECT_TRUE(std::filesystem::exists(*c));
  EXPECT_FALSE(nomeComputador().empty());
}

TEST(Processos, PeloNomeSemCaixa) {
  // Our own name is longer than the 15 bytes the kernel keeps in comm, so a match on the whole
  // name shows the executable's link is read; comm still matches its truncated form.
  struct {
    std::string nome;
    bool rodando;
  } casos[] = {
      {"testes_plataforma", true},
      {"TESTES_Plataforma", true},
      {"testes_platafor", true},
      {"testes_plat", false},
      {"testes_plataforma_nao", false},
      {"", false},
      {"processo-que-nao-existe-tq", false},
  };
  for (const auto& c : casos) EXPECT_EQ(processoRodando(c.nome), c.rodando) << c.nome;
}

}  // namespace

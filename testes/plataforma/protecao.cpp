// Keeping the process's secrets: the password variable taken out of the environment, and a process
// that cannot be dumped or attached to.
#include "plataforma/protecao.hpp"

#ifndef _WIN32
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>

#include "filho.hpp"
#include "pasta_do_teste.hpp"
#include "plataforma/sistema.hpp"

namespace {

using namespace plataforma;
using namespace teste_plataforma;

class Protecao : public PastaDoTeste {};

TEST_F(Protecao, VariavelTomadaSaiDoAmbiente) {
  struct {
    const char* nome;
    const char* valor;  // null: unset
  } casos[] = {
      {"curta", "s3nh4"},
      {"longa", "uma senha bem mais longa do que cabe num texto curto"},
      {"acentuada", "ação é segura"},
      {"ausente", nullptr},
#ifndef _WIN32
      // Windows has no variable set to nothing: an empty value removes it.
      {"vazia", ""},
#endif
  };
#ifdef _WIN32
  const auto ambiente = comandoFilho("ambiente");
#else
  const std::vector<std::string> ambiente = {"env"};
#endif
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    definirVariavel("TQ_SENHA_TESTE", c.valor);
    const base::Segredo s = tomarVariavel("TQ_SENHA_TESTE");
    EXPECT_EQ(s.ver(), c.valor ? c.valor : "");
    EXPECT_EQ(std::getenv("TQ_SENHA_TESTE"), nullptr);
    // What a program started afterwards sees.
    auto filho = executarPrograma(ambiente);
    ASSERT_TRUE(filho) << filho.error().texto;
    std::string linhas = "\n" + filho->texto;
    for (auto& ch : linhas) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(linhas.find("\npath="), std::string::npos) << "the child's environment was read";
    EXPECT_EQ(linhas.find("\ntq_senha_teste="), std::string::npos) << filho->texto;
  }
}

#ifndef _WIN32
// Checked in a child of ours, which ends right after: the test program itself stays as it was.
TEST_F(Protecao, ProcessoNaoPodeSerDespejado) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const bool antes = ::prctl(PR_GET_DUMPABLE) == 1;
    const bool protegido = protegerProcesso().has_value();
    const bool depois = ::prctl(PR_GET_DUMPABLE) == 0;
    ::_exit(antes ? (protegido ? (depois ? 0 : 3) : 2) : 1);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << "1: dumpable off already before; 2: the call failed; 3: still dumpable after";
}
#endif

}  // namespace

// Keeping the process's secrets: the password variable taken out of the environment, and a process
// that cannot be dumped or attached to.
#include "plataforma/protecao.hpp"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/sistema.hpp"
#include "visualizador/ambiente.hpp"

namespace {

using namespace plataforma;

class Protecao : public teste::ComPasta {};

TEST_F(Protecao, VariavelTomadaSaiDoAmbiente) {
  struct {
    const char* nome;
    const char* valor;  // null: unset
  } casos[] = {
      {"curta", "s3nh4"},
      {"longa", "uma senha bem mais longa do que cabe num texto curto"},
      {"vazia", ""},
      {"ausente", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.valor)
      ::setenv("TQ_SENHA_TESTE", c.valor, 1);
    else
      ::unsetenv("TQ_SENHA_TESTE");
    const base::Segredo s = tomarVariavel("TQ_SENHA_TESTE");
    EXPECT_EQ(s.ver(), c.valor ? c.valor : "");
    EXPECT_EQ(std::getenv("TQ_SENHA_TESTE"), nullptr);
    // What a program started afterwards sees.
    auto filho = executarPrograma({"env"});
    ASSERT_TRUE(filho) << filho.error().texto;
    EXPECT_EQ(("\n" + filho->texto).find("\nTQ_SENHA_TESTE="), std::string::npos) << filho->texto;
  }
}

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

}  // namespace

// -teste over the direct path through two address-translating routers that lose 5 % of what
// they forward (network namespaces; needs root, skipped visibly otherwise).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

TEST(SessaoNat, PrimeiroQuadroPeloCaminhoDiretoComPerda) {
  const std::string script = std::string(PASTA_FONTES) + "/testes/sessao/nat.sh";
  std::string bash = "/bin/bash", vis = BINARIO_VISUALIZADOR, srv = BINARIO_SERVIDOR, ag = BINARIO_AGENTE,
              perda = "5";
  int saida[2];
  ASSERT_EQ(::pipe2(saida, O_CLOEXEC), 0);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 2);
  char* argv[] = {bash.data(), const_cast<char*>(script.c_str()), vis.data(), srv.data(), ag.data(), perda.data(),
                  nullptr};
  pid_t pid = 0;
  int e = ::posix_spawn(&pid, bash.c_str(), &acoes, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(saida[1]);
  ASSERT_EQ(e, 0);
  std::string texto;
  char b[512];
  for (ssize_t n; (n = ::read(saida[0], b, sizeof b)) > 0;) texto.append(b, std::size_t(n));
  ::close(saida[0]);
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  while (!texto.empty() && texto.back() == '\n') texto.pop_back();
  if (WEXITSTATUS(st) == 77) GTEST_SKIP() << texto.substr(texto.rfind('\n') + 1);
  EXPECT_EQ(WEXITSTATUS(st), 0) << texto;
}

}  // namespace

#pragma once
// Runs one of the network-namespace test scripts (they source rede_nat.sh) and turns its
// "cannot build the network here" exit (77) into a visible skip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "argv.hpp"

extern char** environ;

namespace testes {

struct SaidaScript {
  int status = -1;
  std::string texto;  // standard output and error together, trailing line feeds removed
};

inline SaidaScript rodarScript(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> texto{"/bin/bash", script};
  texto.insert(texto.end(), args.begin(), args.end());
  auto argv = vetorC(texto);
  SaidaScript r;
  int saida[2];
  if (::pipe2(saida, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 2);
  pid_t pid = 0;
  int e = ::posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(saida[1]);
  if (e != 0) {
    ::close(saida[0]);
    return r;
  }
  char b[512];
  for (ssize_t n; (n = ::read(saida[0], b, sizeof b)) > 0;) r.texto.append(b, std::size_t(n));
  ::close(saida[0]);
  int st = 0;
  if (::waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  while (!r.texto.empty() && r.texto.back() == '\n') r.texto.pop_back();
  return r;
}

// The reason a script gave for not running: its last line.
inline std::string motivoDoPulo(const SaidaScript& s) { return s.texto.substr(s.texto.rfind('\n') + 1); }

// This test program's own path: the scripts run it again, in a role, inside the namespaces.
inline std::string executavelAtual() {
  char b[4096];
  auto n = ::readlink("/proc/self/exe", b, sizeof b - 1);
  return n > 0 ? std::string(b, static_cast<std::size_t>(n)) : "";
}

}  // namespace testes

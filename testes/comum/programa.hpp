#pragma once
// Runs a program to its end as a user would: a given environment and nothing else, standard
// input empty, standard output and standard error captured apart.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "argv.hpp"

namespace testes {

struct Execucao {
  int status = -1;    // exit code; 128 + signal; -1 when it could not start or did not end in time
  std::string saida;  // standard output
  std::string log;    // standard error
};

// `pasta` receives the two capture files. A program still running after `limite` is killed.
inline Execucao rodarPrograma(const std::string& programa, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& ambiente, const std::string& pasta,
                              std::chrono::seconds limite = std::chrono::seconds(90)) {
  std::vector<std::string> argTexto{programa};
  argTexto.insert(argTexto.end(), args.begin(), args.end());
  std::vector<std::string> envTexto;
  for (const auto& [k, v] : ambiente) envTexto.push_back(k + "=" + v);
  auto argv = vetorC(argTexto);
  auto envp = vetorC(envTexto);

  const std::string out = pasta + "/saida.txt", err = pasta + "/log.txt";
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  Execucao r;
  if (rc != 0) return r;

  int st = 0;
  const auto fim = std::chrono::steady_clock::now() + limite;
  bool terminou = false;
  while (std::chrono::steady_clock::now() < fim) {
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      terminou = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!terminou) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &st, 0);
  } else if (WIFEXITED(st)) {
    r.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    r.status = 128 + WTERMSIG(st);
  }
  auto ler = [](const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  };
  r.saida = ler(out);
  r.log = ler(err);
  return r;
}

}  // namespace testes

#pragma once
// Runs the visualizador executable as a user would: its own home folders, no display, the
// output and the log captured apart.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "comum/processos.hpp"

namespace testes {

struct Execucao {
  int status = -1;   // exit code; 128 + signal; -1 when it did not end in time (then killed)
  std::string saida;  // standard output
  std::string log;    // standard error
};

// A user of the viewer: HOME and the XDG folders under one temporary folder.
class Usuario {
 public:
  Usuario() {
    for (auto p : {"home", "config", "dados"}) std::filesystem::create_directories(pasta_ / p);
  }
  std::string pasta() const { return pasta_.caminho(); }
  std::string config() const { return pasta_ / "config"; }
  std::string arquivo(const std::string& nome) const { return pasta_ / nome; }
  std::string impressoes() const { return pasta_ / "config/TavelQuimora/visualizador.json"; }
  std::string login() const { return pasta_ / "config/TavelQuimora/conta.json"; }

  Execucao rodar(const std::vector<std::string>& args, std::map<std::string, std::string> extra = {},
                 std::chrono::seconds limite = std::chrono::seconds(90)) const {
    std::map<std::string, std::string> env{
        {"PATH", "/usr/bin:/bin"},
        {"HOME", pasta_ / "home"},
        {"XDG_CONFIG_HOME", pasta_ / "config"},
        {"XDG_DATA_HOME", pasta_ / "dados"},
        {"LANG", "C.UTF-8"},
    };
    if (const char* a = std::getenv("ASAN_OPTIONS")) env["ASAN_OPTIONS"] = a;
    if (const char* t = std::getenv("TSAN_OPTIONS")) env["TSAN_OPTIONS"] = t;
    for (auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> argTexto{BINARIO_VISUALIZADOR};
    argTexto.insert(argTexto.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argTexto) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envTexto;
    for (auto& [k, v] : env) envTexto.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envTexto) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = pasta_ / "saida.txt", err = pasta_ / "log.txt";
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, BINARIO_VISUALIZADOR, &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    Execucao r;
    if (rc != 0) return r;
    int st = 0;
    auto fim = std::chrono::steady_clock::now() + limite;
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
    r.saida = lerArquivo(out);
    r.log = lerArquivo(err);
    return r;
  }

 private:
  PastaTemp pasta_;
};

}  // namespace testes

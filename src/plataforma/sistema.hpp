#pragma once
// What the operating system tells or does for the viewer beyond files and windows.
#include <string>
#include <vector>

#include "base/erro.hpp"

namespace plataforma {

// Absolute path of the running executable.
[[nodiscard]] base::Resultado<std::string> caminhoExecutavel();
// This computer's host name; empty when it cannot be read.
std::string nomeComputador();
// Hands `url` to the desktop's browser opener and returns without waiting for it; the opener,
// however long it runs, leaves nothing behind for this process to reap.
[[nodiscard]] base::Vazio abrirPagina(const std::string& url);

// A started program; destroying the handle does not stop the program but does reap it when it
// has ended (on Windows: lets go of the process handle), and esperar() collects its status.
class Programa {
 public:
  Programa() = default;
#ifdef _WIN32
  // Takes over `processo`, the process's HANDLE.
  Programa(int pid, void* processo) : pid_(pid), processo_(processo) {}
  Programa(Programa&& o) noexcept : pid_(o.pid_), processo_(o.processo_) {
    o.pid_ = -1;
    o.processo_ = nullptr;
  }
#else
  explicit Programa(int pid) : pid_(pid) {}
  Programa(Programa&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
#endif
  Programa& operator=(Programa&& o) noexcept;
  Programa(const Programa&) = delete;
  Programa& operator=(const Programa&) = delete;
  ~Programa();

  int pid() const { return pid_; }
  // Blocks until the program ends: its exit status, or 128 + signal number when a signal ended it
  // (on Windows the exit code, which for a crash is the exception's code).
  [[nodiscard]] base::Resultado<int> esperar();

 private:
  int pid_ = -1;
#ifdef _WIN32
  void* processo_ = nullptr;
#endif
};

// Starts `argumentos[0]` (looked up in PATH when it has no slash) with `argumentos` as its
// argument vector, never through a shell, and with this process's environment plus `ambienteExtra`
// ("NOME=valor" entries, replacing variables of the same name; on Windows names are compared
// without regard to case, as the system does). Standard streams are inherited.
[[nodiscard]] base::Resultado<Programa> iniciarPrograma(const std::vector<std::string>& argumentos,
                                                        const std::vector<std::string>& ambienteExtra = {});

// Runs a program to its end and returns what it wrote to standard output and standard error,
// with its status.
struct SaidaPrograma {
  int status = 0;
  std::string texto;
};
[[nodiscard]] base::Resultado<SaidaPrograma> executarPrograma(const std::vector<std::string>& argumentos,
                                                              const std::vector<std::string>& ambienteExtra = {});

}  // namespace plataforma

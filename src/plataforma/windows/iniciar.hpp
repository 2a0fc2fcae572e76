#pragma once
// Starting a program with chosen standard handles and creation flags: what iniciarPrograma and
// executarPrograma are made of, for Windows code that needs another mix (a program started
// detached, with its output in a file).
#include <windows.h>

#include <string>
#include <vector>

#include "base/erro.hpp"
#include "plataforma/windows/handle.hpp"

namespace plataforma::windows {

struct Iniciado {
  int pid;
  Handle processo;
};

// Starts argumentos[0] (looked up in PATH when it names no folder, never in the current folder)
// with `argumentos` as its command line, this environment plus `extra`, and `padroes` (standard
// input, output, error; null: none) as its standard handles. Inheritable copies of exactly those
// are made for the child and listed as the only handles it inherits, so that nothing else this
// process has open (another child's pipe) leaks into it. `flags` go to CreateProcessW.
[[nodiscard]] base::Resultado<Iniciado> iniciar(const std::vector<std::string>& argumentos,
                                                const std::vector<std::string>& extra, const HANDLE (&padroes)[3],
                                                DWORD flags);

}  // namespace plataforma::windows

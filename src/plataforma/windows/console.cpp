#include "plataforma/console.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {

// main()'s argv is in the ANSI code page, which loses what it cannot hold (an "ã" in a password):
// the wide command line, split by the system's own rules, has every character.
std::vector<std::string> argumentosDaLinha(int argc, char** argv) {
  int n = 0;
  wchar_t** largos = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!largos) return {argv, argv + argc};
  std::vector<std::string> r;
  r.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r.push_back(windows::estreito(largos[i]));
  ::LocalFree(largos);
  return r;
}

// The C runtime opens the standard streams in text mode, which turns each "\n" into "\r\n":
// binary mode passes the log and listings on unchanged. The console is told the bytes are UTF-8.
void prepararSaidas() {
  (void)::_setmode(::_fileno(stdout), _O_BINARY);
  (void)::_setmode(::_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace plataforma

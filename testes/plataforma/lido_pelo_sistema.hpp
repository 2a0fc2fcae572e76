#pragma once
// What the system's own parser makes of a command line (Windows tests only).
#ifdef _WIN32
#include <windows.h>
// shellapi.h after windows.h.
#include <shellapi.h>

#include <string>
#include <vector>

namespace teste_plataforma {

inline std::vector<std::wstring> lidoPeloSistema(const std::wstring& linha) {
  int n = 0;
  wchar_t** argv = ::CommandLineToArgvW(linha.c_str(), &n);
  std::vector<std::wstring> r;
  if (!argv) return r;
  for (int i = 0; i < n; ++i) r.emplace_back(argv[i]);
  ::LocalFree(argv);
  return r;
}

}  // namespace teste_plataforma
#endif

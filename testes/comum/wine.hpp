#pragma once
// The Windows program under Wine, as the Linux end-to-end tests drive it when
// scripts/windows/testar.sh points them at the Windows build (VISUALIZADOR_SOB_TESTE_WINDOWS).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "comum/programa.hpp"

namespace testes {

// The Windows build's folder, or empty when the program under test is this build's own.
inline std::string pastaWindows() {
  const char* p = std::getenv("VISUALIZADOR_SOB_TESTE_WINDOWS");
  return p && *p ? p : "";
}

// A Linux path as a Windows program under Wine names it: Wine's Z: drive is the Linux root.
inline std::string caminhoWine(const std::string& caminho) {
  std::string r = "Z:" + std::filesystem::absolute(caminho).string();
  for (auto& c : r)
    if (c == '/') c = '\\';
  return r;
}

// Ends the Wine session of the prefix (its desktop, services and every program still running),
// so that the next program starts a new one on its own display (the build's "wine-reiniciar").
inline Execucao reiniciarWine(const std::string& pasta) {
  return rodarPrograma(pastaWindows() + "/wine-reiniciar", {}, {{"PATH", "/usr/bin:/bin"}}, pasta);
}

// Runs a Windows command (a program of the Wine prefix, such as "reg", or a path) to its end in
// the Windows build's Wine prefix, with that build's settings (its script "wine-comando"), on the
// X display the test's windows use: the first program of a Wine session starts its desktop on
// the display it has, and every window after it goes there.
inline Execucao rodarWine(const std::vector<std::string>& argumentos, const std::string& pasta,
                          const std::string& display) {
  return rodarPrograma(pastaWindows() + "/wine-comando", argumentos, {{"PATH", "/usr/bin:/bin"}, {"DISPLAY", display}},
                       pasta);
}

}  // namespace testes

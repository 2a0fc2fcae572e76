#pragma once
// Runs the visualizador executable as a user would: its own home folders, no display, the
// output and the log captured apart.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "comum/processos.hpp"
#include "comum/programa.hpp"

namespace testes {

// The program these tests drive: this build's visualizador, or the one VISUALIZADOR_SOB_TESTE
// names. The Windows build runs them against visualizador.exe under Wine that way, through a
// launcher that gives it the user's folders (scripts/windows/testar.sh).
inline std::string programaSobTeste() {
  const char* p = std::getenv("VISUALIZADOR_SOB_TESTE");
  return p && *p ? p : BINARIO_VISUALIZADOR;
}
// Whether that program is the Windows one, whose saved login this process cannot open (it is
// sealed by the Windows user's DPAPI).
inline bool programaWindows() {
  const char* s = std::getenv("VISUALIZADOR_SOB_TESTE_SISTEMA");
  return s && std::string(s) == "windows";
}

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
        {"PATH", "/usr/bin:/bin"},           {"HOME", pasta_ / "home"}, {"XDG_CONFIG_HOME", pasta_ / "config"},
        {"XDG_DATA_HOME", pasta_ / "dados"}, {"LANG", "C.UTF-8"},
    };
    if (const char* a = std::getenv("ASAN_OPTIONS")) env["ASAN_OPTIONS"] = a;
    if (const char* t = std::getenv("TSAN_OPTIONS")) env["TSAN_OPTIONS"] = t;
    for (auto& [k, v] : extra) env[k] = v;
    return rodarPrograma(programaSobTeste(), args, env, pasta_.caminho(), limite);
  }

 private:
  PastaTemp pasta_;
};

}  // namespace testes

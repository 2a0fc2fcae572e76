#pragma once
// Runs the visualizador executable as a user would: its own home folders, no display, the
// output and the log captured apart.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "comum/processos.hpp"
#include "comum/programa.hpp"

namespace testes {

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
    return rodarPrograma(BINARIO_VISUALIZADOR, args, env, pasta_.caminho(), limite);
  }

 private:
  PastaTemp pasta_;
};

}  // namespace testes

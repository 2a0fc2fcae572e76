#include "plataforma/pastas.hpp"

#include <cstdlib>

namespace plataforma {
namespace {

std::string variavel(const char* nome) {
  const char* v = std::getenv(nome);
  return v ? std::string(v) : std::string();
}

std::string pastaXdg(const char* xdg, const char* sobHome) {
  if (auto p = variavel(xdg); !p.empty()) return p;
  if (auto home = variavel("HOME"); !home.empty()) return home + "/" + sobHome;
  return {};
}

}  // namespace

std::string pastaConfiguracao() { return pastaXdg("XDG_CONFIG_HOME", ".config"); }
std::string pastaDadosLocais() { return pastaXdg("XDG_DATA_HOME", ".local/share"); }

std::string pastaDoPrograma() {
  auto base = pastaConfiguracao();
  return base.empty() ? std::string() : base + "/TavelQuimora";
}

}  // namespace plataforma

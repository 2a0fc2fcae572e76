#include "plataforma/pastas.hpp"

#include "plataforma/windows/ambiente.hpp"

namespace plataforma {

// The roaming application-data folder: settings that follow the user from computer to computer.
std::string pastaConfiguracao() { return windows::variavel(L"AppData"); }
// The local application-data folder: what belongs to this computer (the installed agent).
std::string pastaDadosLocais() { return windows::variavel(L"LocalAppData"); }

std::string pastaDoPrograma() {
  auto base = pastaConfiguracao();
  return base.empty() ? std::string() : base + "\\TavelQuimora";
}

}  // namespace plataforma

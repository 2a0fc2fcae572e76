#include "plataforma/agente.hpp"

#include <windows.h>

#include "plataforma/pastas.hpp"
#include "plataforma/sistema.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {
namespace {

bool terminaEmBarra(const std::string& s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

}  // namespace

bool existeArquivo(const std::string& caminho) {
  if (caminho.empty()) return false;
  const DWORD atributos = ::GetFileAttributesW(windows::largo(caminho).c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> pastasAgente() {
  std::vector<std::string> pastas;
  if (auto exe = caminhoExecutavel(); exe) {
    if (auto barra = exe->find_last_of("\\/"); barra != std::string::npos) {
      // A drive's root keeps its backslash: "C:" alone is the drive's current folder.
      pastas.push_back(exe->substr(0, barra == 2 && (*exe)[1] == ':' ? barra + 1 : barra));
    }
  }
  if (auto local = pastaDadosLocais(); !local.empty())
    pastas.push_back(local + (terminaEmBarra(local) ? "" : "\\") + "TavelQuimora");
  return pastas;
}

std::string acharAgente(const std::vector<std::string>& pastas) {
  for (const auto& pasta : pastas) {
    const std::string caminho = pasta + (terminaEmBarra(pasta) ? "" : "\\") + std::string(nomeAgente);
    if (existeArquivo(caminho)) return caminho;
  }
  return {};
}

}  // namespace plataforma

#include "plataforma/agente.hpp"

#include <sys/stat.h>

#include "plataforma/pastas.hpp"
#include "plataforma/sistema.hpp"

namespace plataforma {

bool existeArquivo(const std::string& caminho) {
  struct stat st {};
  return !caminho.empty() && ::stat(caminho.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<std::string> pastasAgente() {
  std::vector<std::string> pastas;
  if (auto exe = caminhoExecutavel(); exe) {
    if (auto barra = exe->find_last_of('/'); barra != std::string::npos)
      pastas.push_back(barra == 0 ? "/" : exe->substr(0, barra));
  }
  if (auto local = pastaDadosLocais(); !local.empty()) pastas.push_back(local + "/TavelQuimora");
  return pastas;
}

std::string acharAgente(const std::vector<std::string>& pastas) {
  for (const auto& pasta : pastas) {
    std::string caminho = pasta == "/" ? "/" + std::string(nomeAgente) : pasta + "/" + std::string(nomeAgente);
    if (existeArquivo(caminho)) return caminho;
  }
  return {};
}

}  // namespace plataforma

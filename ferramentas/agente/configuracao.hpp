#pragma once
// agente.json: this computer's ID and access password, created on first start, and what the panel
// writes when it links the computer to an account. Keys the agent does not know are kept.
#include <string>

#include "base/erro.hpp"

namespace agente {

struct Configuracao {
  std::string id, senha;
  std::string servidor, impressaoServidor;
  std::string conta, chaveConta, segredo;
};

// `nome` inside `pasta`, with the system's own separator.
inline std::string naPasta(const std::string& pasta, const std::string& nome) {
#ifdef _WIN32
  return pasta + "\\" + nome;
#else
  return pasta + "/" + nome;
#endif
}

// Reads the file; a missing file gives an empty configuration.
[[nodiscard]] base::Resultado<Configuracao> lerConfiguracao(const std::string& caminho);
// Creates the folder and the file, private to the user, when missing and gives `id` and `senha` values
// when they are absent or empty; every other key keeps its value.
[[nodiscard]] base::Resultado<Configuracao> prepararConfiguracao(const std::string& caminho);

}  // namespace agente

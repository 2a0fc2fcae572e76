#pragma once
// What the panel knows of this computer's own agent: its settings file agente.json (ID, access
// password, linked account), whether it runs, and where its executable is.
#include <string>

namespace visualizador {

struct agenteLocal {
  bool existe = false;  // agente.json was read and holds a non-empty id
  std::string ID;
  std::string Senha;
  std::string Conta;  // e-mail of the linked account; empty when not linked
  bool rodando = false;
  std::string exe;  // the agent's executable found; empty when none
  bool operator==(const agenteLocal&) const = default;
};

// Path of agente.json; empty when the configuration folder cannot be determined.
std::string caminhoAgente();
// Reads the file, the process list and the executable's place.
agenteLocal lerAgenteLocal();

}  // namespace visualizador

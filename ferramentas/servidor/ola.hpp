#pragma once
// What the first frame of a connection says, read apart from the connection so that anything a
// stranger may send can be tried against it: the agent's hello (JSON with its ID and, once
// linked, its secret) and the viewer's (the ID it asks for, then optionally more lines).
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace servidor {

struct OlaAgente {
  std::string id, segredo;
  std::string chave;    // the agent's own key, which holds its ID; empty from agents that have none
  std::string maquina;  // the identifier of the computer it runs on, as viewers compute theirs
};

// IDs are at most 64 bytes with no control character: they reach logs and error texts.
bool idAceitavel(const std::string& id);

// Nothing when the hello is not an object or its ID is not acceptable; a missing or non-text
// secret reads as empty.
std::optional<OlaAgente> lerOlaAgente(base::Visao dados);
// The first line, when it is an acceptable ID.
std::optional<std::string> lerOlaVisualizador(base::Visao dados);

}  // namespace servidor

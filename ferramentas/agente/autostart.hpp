#pragma once
// The desktop's autostart entry: once access is turned on, the agent starts again whenever the
// user logs in. The entry names the program and its arguments as a vector (the Exec key's own
// quoting), never as a shell line.
#include <string>
#include <vector>

#include "base/erro.hpp"

namespace agente {

// The value of an Exec key that runs argumentos[0] with the rest as its arguments.
std::string linhaExec(const std::vector<std::string>& argumentos);
// The whole entry file.
std::string entradaAutostart(const std::vector<std::string>& argumentos);
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart); empty when neither is set.
std::string caminhoAutostart();
// Writes (or replaces) the entry.
[[nodiscard]] base::Vazio escreverAutostart(const std::vector<std::string>& argumentos);

}  // namespace agente

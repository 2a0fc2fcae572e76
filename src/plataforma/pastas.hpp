#pragma once
// Folders the viewer keeps its files in.
#include <string>

namespace plataforma {

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config; empty when neither is set.
std::string pastaConfiguracao();
// The user's local data folder: $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is set.
std::string pastaDadosLocais();
// Our own folder inside the configuration folder ("TavelQuimora"); empty when that is empty.
std::string pastaDoPrograma();

}  // namespace plataforma

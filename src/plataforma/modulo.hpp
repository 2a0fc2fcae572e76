#pragma once
// Code loaded at run time from a shared module kept next to the executable. The window system
// lives in one (GTK, Cairo and Pango with it), so that the modes without windows start without
// loading any of it.
#include <string>

#include "base/erro.hpp"

namespace plataforma {

// Loads `arquivo` from the executable's folder once (later calls reuse it; it stays loaded
// until the process ends) and gives the address of its symbol `simbolo`. The error says what
// failed: the executable's path, the loading, or the symbol.
base::Resultado<void*> simboloDoModulo(const std::string& arquivo, const char* simbolo);

}  // namespace plataforma

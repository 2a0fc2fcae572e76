#pragma once
#include "base/erro.hpp"

namespace plataforma {

// Connects to the display, once per process; the error names the display that did not open.
[[nodiscard]] base::Vazio iniciarGtk();

}  // namespace plataforma

#pragma once
#include <string_view>

namespace plataforma {

// Whether a process of this executable name runs for any user, compared without regard to case.
bool processoRodando(std::string_view nome);

}  // namespace plataforma

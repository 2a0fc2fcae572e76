#pragma once
#include <string_view>

namespace plataforma {

// Whether a process of this executable name runs, compared without regard to case: on Linux one of
// this user's (its real user), on Windows one of any user.
bool processoRodando(std::string_view nome);

}  // namespace plataforma

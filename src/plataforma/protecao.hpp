#pragma once
// Keeping this process's secrets (passwords, the session key) from other processes of the same
// user and from programs it starts.
#include "base/erro.hpp"
#include "base/segredo.hpp"

namespace plataforma {

// No core file of this process, and no other unprivileged process may attach to it or read its
// memory or environment. Programs it starts are not affected.
[[nodiscard]] base::Vazio protegerProcesso();

// The value of the environment variable `nome`, taken out of the environment: programs started
// later do not inherit it, and its text is overwritten where the system keeps it. Unset reads as
// empty.
base::Segredo tomarVariavel(const char* nome);

}  // namespace plataforma

#pragma once
// Sealed store: bytes that only the same user on the same computer can open again, given the
// same entropy. Sealing and opening fail with an error, never with garbage.
#include "base/bytes.hpp"
#include "base/erro.hpp"

namespace plataforma {

[[nodiscard]] base::Resultado<base::Bytes> proteger(base::Visao dados, base::Visao entropia);
[[nodiscard]] base::Resultado<base::Bytes> abrir(base::Visao selado, base::Visao entropia);

}  // namespace plataforma

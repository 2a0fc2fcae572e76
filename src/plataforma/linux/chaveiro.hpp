#pragma once
// The desktop session's Secret Service (the user's keyring), reached through libsecret: a few
// secrets of ours, text under a name, kept where the desktop keeps its programs' passwords.
//
// Nothing here starts a bus or waits without end: without a session bus named in the environment
// the service is not asked at all, every call gives up after a few seconds, and once one has, the
// process asks no more. Any failure to reach the service (no bus, nobody providing it, a locked
// keyring left locked, no answer in time) is an error, for the caller to fall back on something of
// its own.
#include <optional>
#include <string_view>

#include "base/erro.hpp"
#include "base/segredo.hpp"

namespace plataforma::chaveiro {

// Whether this process was given a session bus: DBUS_SESSION_BUS_ADDRESS, or a socket at
// $XDG_RUNTIME_DIR/bus.
[[nodiscard]] bool haBarramento();

// The secret kept under `nome`; nullopt when the service answers that it has none.
[[nodiscard]] base::Resultado<std::optional<base::Segredo>> buscar(std::string_view nome);

// Keeps `valor` under `nome` in the default collection, in place of any secret under that name;
// `rotulo` is what the desktop's keyring manager shows the user.
[[nodiscard]] base::Vazio guardar(std::string_view nome, std::string_view rotulo, const base::Segredo& valor);

}  // namespace plataforma::chaveiro

#pragma once
// The server's TLS identity, created on first start and kept in the data folder so that the
// viewers' pins stay valid across restarts.
#include <string>

#include "base/erro.hpp"
#include "rede/tls.hpp"

namespace servidor {

[[nodiscard]] base::Resultado<rede::IdentidadeTLS> carregarIdentidade(const std::string& pastaDados);

}  // namespace servidor

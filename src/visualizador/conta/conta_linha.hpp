#pragma once
#include <ostream>
#include <string>

#include "base/erro.hpp"
#include "base/segredo.hpp"
#include "conta/conta.hpp"

namespace visualizador {

// Signs in (or creates the account), saves the login as the panel does and lists the account's
// computers on `saida`. On failure nothing has been written to `saida`.
[[nodiscard]] base::Vazio contaPorLinha(const std::string& servidor, const std::string& email,
                                        const base::Segredo& senha, bool criar, std::ostream& saida);

// The listing as printed: a header line, then one line per computer.
std::string listagem(const conta::Resposta& r);

}  // namespace visualizador

#pragma once
#include <string>

#include "base/erro.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

// Headless check of the whole chain: saves the first screen frame as PNG, counts up to five
// frames within one 20 s deadline and logs how long they took.
[[nodiscard]] base::Vazio salvarPrimeiroQuadro(conexao& sessao, const std::string& caminho);

}  // namespace visualizador

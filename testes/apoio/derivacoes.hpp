#pragma once
// A session derives its key on a thread of its own that nobody joins. Tests that must not end
// while one still runs (a sanitizer would see the thread outlive the test) count them.
#include "visualizador/sessao/conexao.hpp"

namespace testes {

// `calcular`, counted while it runs.
visualizador::CalcularChave contada(visualizador::CalcularChave calcular);
// Waits until no counted derivation is running.
void aguardarDerivacoes();

}  // namespace testes

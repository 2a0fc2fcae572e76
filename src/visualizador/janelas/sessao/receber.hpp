#pragma once
#include <functional>

#include "base/erro.hpp"
#include "visualizador/janelas/sessao/quadro.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

// The session's receive loop: each screen frame is decoded into a fresh buffer outside any lock,
// swapped into `q`, and `pedirRepintura` is called. Frames of other types, frames too short to
// carry a picture and pictures that do not decode are skipped. Returns only when reading fails,
// with that error.
base::Erro receber(conexao& sessao, quadro& q, const std::function<void()>& pedirRepintura);

}  // namespace visualizador

#pragma once
#include <functional>

#include "base/erro.hpp"
#include "visualizador/janelas/sessao/quadro.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

// The session's receive loop: each screen frame is decoded into a fresh buffer outside any lock,
// swapped into `q`, and `pedirRepintura` is called. Frames of other types, frames too short to
// carry a picture and pictures that do not decode are skipped. Returns when reading fails, with
// that error. `seguir`, when given, is asked before each strip of rows of each picture whether
// to go on: once it says no, the picture in hand is dropped and the loop ends with the closed
// error.
base::Erro receber(conexao& sessao, quadro& q, const std::function<void()>& pedirRepintura,
                   const std::function<bool()>& seguir = {});

}  // namespace visualizador

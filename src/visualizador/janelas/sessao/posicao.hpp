#pragma once
#include <cstdint>

namespace visualizador {

// A pointer coordinate as a proportion of the stretched picture: the first pixel of the client
// area gives 0, the last 65535, values outside are clamped; an area of one pixel or less gives 0.
std::uint16_t posicao(int valor, int tamanho);

}  // namespace visualizador

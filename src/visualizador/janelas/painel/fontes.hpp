#pragma once
// The panel's nine fonts, made once at start-up for the display's scale.
#include "visualizador/painel/painel.hpp"

namespace visualizador {

// Each font's size is its layout size times escala, rounded half up to whole pixels, so
// text keeps its proportion to the layout at every DPI.
fontes criarFontes(double escala);

}  // namespace visualizador

#pragma once
// What the panel's paint passes share: text placed in layout units, and the text passes that
// pintar runs after its shapes.
#include <cstdint>
#include <string_view>

#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

// escrever with the box in layout units, each converted with n().
inline void escreverEm(const painel& p, contexto& dc, fonte f, std::string_view s, int x, int y, int w, int h,
                       std::uint32_t cor, unsigned formato) {
  escrever(dc, f, s, p.n(x), p.n(y), p.n(w), p.n(h), cor, formato);
}

// The sidebar's brand name, this computer's ID, password and access state.
void textosLateral(const painel& p, contexto& dc);
// The shown screen's title, labels, strip text and status line.
void textosTela(const painel& p, contexto& dc);

}  // namespace visualizador

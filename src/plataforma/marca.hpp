#pragma once
// What the window system offers for a window's brand: its icons and caption colours.
#include <cstdint>
#include <span>

#include "plataforma/desenho.hpp"

namespace plataforma {

// A top-level window as the window system knows it. Never defined: on Linux it is a
// GtkWindow*, converted with janelaNativa() of plataforma/gtk/marca_gtk.hpp; on Windows an
// HWND, with janelaNativa() of plataforma/win32/marca_win32.hpp.
struct JanelaNativa;

// Gives the window these icons, each square, for the system to pick from by size.
// Null entries are left out; with none left the window keeps the icons it has.
void definirIcones(JanelaNativa* janela, std::span<const Imagem* const> icones);

// Sets the caption bar's colours (0xRRGGBB). False where the window system has no such
// setting; the window then keeps the system's own colours.
bool definirCoresDoTitulo(JanelaNativa* janela, std::uint32_t fundo, std::uint32_t texto);

}  // namespace plataforma

#pragma once
// What the session window makes of X key events, apart from GTK so that tests need
// no display.
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "plataforma/janela_sessao.hpp"

namespace plataforma {

// The Windows virtual key of an X key event. keycode: the hardware keycode (evdev numbering,
// as every current X server uses); simboloBase: the keysym of that key with no modifier in the
// event's group; simbolo: the event's own keysym. Letters and digits go by symbol, as Windows
// gives them by the layout; punctuation goes by position on a US keyboard; the numeric keypad
// by the event's symbol, so that Num Lock decides between digits and navigation. Nothing for
// keys Windows has no virtual key for.
std::optional<TeclaWindows> traduzirTecla(unsigned keycode, unsigned simboloBase, unsigned simbolo);

// What one X key event sends, in order, on the press and on the release alike: the key of
// traduzirTecla, which for AltGr Windows precedes with a left Ctrl of its own making. Empty
// where traduzirTecla gives nothing.
struct TeclasDoEvento {
  std::array<TeclaWindows, 2> teclas{};
  std::size_t n = 0;
  const TeclaWindows* begin() const { return teclas.data(); }
  const TeclaWindows* end() const { return teclas.data() + n; }
  operator std::span<const TeclaWindows>() const { return {teclas.data(), n}; }
};
TeclasDoEvento teclasDoEvento(unsigned keycode, unsigned simboloBase, unsigned simbolo);

}  // namespace plataforma

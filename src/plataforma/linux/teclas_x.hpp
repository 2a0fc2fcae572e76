#pragma once
// The one table between X keys and Windows virtual keys, read both ways: the session window
// turns the X key events it gets into virtual keys, and the agent turns the virtual keys it gets
// back into X keys to press. Apart from GTK and Xlib (keysym values only), so that tests need
// no display.
#include <array>
#include <cstddef>
#include <cstdint>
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

// The other way: the X key to press for a virtual key. simbolo: the keysym it stands for (a
// letter's lower case); keycode: where the table's keyboard has it (evdev plus 8, 0 when the row
// goes by symbol alone); pelaPosicao: the virtual key names a place on the keyboard (punctuation,
// the Brazilian extra keys), so that the key at that keycode is the one to press when the
// current keyboard has any symbol there, whatever its symbol. An exact row for the extended flag
// first, then any row of that virtual key; nothing for a virtual key no row gives.
struct TeclaX {
  unsigned keycode = 0;
  unsigned simbolo = 0;
  bool pelaPosicao = false;
  bool operator==(const TeclaX&) const = default;
};
std::optional<TeclaX> teclaX(std::uint16_t vk, bool estendida);

}  // namespace plataforma

#pragma once
// What the session window makes of X key and scroll events, apart from GTK so that tests need
// no display.
#include <array>
#include <cstddef>
#include <optional>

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
};
TeclasDoEvento teclasDoEvento(unsigned keycode, unsigned simboloBase, unsigned simbolo);

// Smooth-scroll deltas (GDK's direction: positive toward the user, in whatever unit the caller
// scales them to, such as Windows' 120 per notch) summed into whole units, positive away from
// the user as Windows counts them. What is short of a whole unit waits for the next delta; a turn
// the other way drops it.
class AcumuladorRoda {
 public:
  int adicionar(double dy);

 private:
  double resto_ = 0;
};

}  // namespace plataforma

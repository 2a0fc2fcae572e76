#pragma once
// What the session window makes of X key and scroll events, apart from GTK so that tests need
// no display.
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

// Smooth-scroll deltas (GDK's: 1.0 per notch, positive toward the user) summed into whole
// notches, positive away from the user as Windows counts them. A turn the other way drops
// what was left of the previous direction.
class AcumuladorRoda {
 public:
  int adicionar(double dy);

 private:
  double resto_ = 0;
};

}  // namespace plataforma

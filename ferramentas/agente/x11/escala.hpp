#pragma once
// The viewer's pointer as the X display takes it: positions over the picture scaled to the
// screen, wheel units gathered into notches.
#include <cstdint>

namespace agente::x11 {

// 0..65535 over the picture to 0..tamanho-1, to the nearest pixel; 0 on a screen under 2 pixels.
constexpr int escalar(std::uint16_t v, int tamanho) {
  if (tamanho < 2) return 0;
  return static_cast<int>((std::uint64_t(v) * std::uint64_t(tamanho - 1) + 32767) / 65535);
}

// Wheel deltas in 120 units a notch, positive away from the user, into whole notches (X's
// buttons 4 up and 5 down). What is short of a notch waits for the next delta in the same
// direction; a turn the other way starts afresh.
class Roda {
 public:
  static constexpr int unidades = 120;
  int adicionar(std::int16_t delta) {
    if ((delta > 0 && resto_ < 0) || (delta < 0 && resto_ > 0)) resto_ = 0;
    resto_ += delta;
    const int notches = resto_ / unidades;
    resto_ -= notches * unidades;
    return notches;
  }
  int resto() const { return resto_; }

 private:
  int resto_ = 0;
};

}  // namespace agente::x11

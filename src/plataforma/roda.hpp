#pragma once
// The wheel as both windows count it, on every window system: Windows' units, 120 a notch,
// positive away from the user.
namespace plataforma {

inline constexpr int unidadesPorNotch = 120;

// Fine-scroll deltas (positive toward the user, in whatever unit the caller scales them to, such
// as 120 per notch) summed into whole units, positive away from the user as Windows counts them.
// What is short of a whole unit waits for the next delta; a turn the other way drops it.
class AcumuladorRoda {
 public:
  int adicionar(double dy);

 private:
  double resto_ = 0;
};

}  // namespace plataforma

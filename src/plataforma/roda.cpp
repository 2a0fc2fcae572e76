#include "plataforma/roda.hpp"

#include <algorithm>
#include <cmath>

namespace plataforma {

int AcumuladorRoda::adicionar(double dy) {
  if (!std::isfinite(dy)) return 0;
  // Deltas come toward the user, Windows counts away; a wild delta is held to what a hand could turn.
  constexpr double maximo = 1000;
  const double passo = std::clamp(-dy, -maximo, maximo);
  if ((passo > 0 && resto_ < 0) || (passo < 0 && resto_ > 0)) resto_ = 0;
  resto_ += passo;
  // Sums of fractions such as 0.1 miss the whole number by a rounding error.
  constexpr double folga = 1e-9;
  const double inteiro = resto_ > 0 ? std::floor(resto_ + folga) : std::ceil(resto_ - folga);
  resto_ -= inteiro;
  if (std::fabs(resto_) < folga) resto_ = 0;
  return static_cast<int>(inteiro);
}

}  // namespace plataforma

#pragma once
// GDK's scroll events in the wheel's common units (plataforma/roda.hpp).
#include <gdk/gdk.h>

#include "plataforma/roda.hpp"

namespace plataforma {

// The delta of one scroll event: a notch for a wheel step; for smooth scrolling (a touchpad, a
// fine wheel) the share of a notch, sent once it makes a whole unit, the rest kept in roda for the
// next event. Sideways scrolling gives 0: neither window scrolls that way.
inline int deltaDaRoda(AcumuladorRoda& roda, const GdkEventScroll& ev) {
  switch (ev.direction) {
    case GDK_SCROLL_UP:
      return unidadesPorNotch;
    case GDK_SCROLL_DOWN:
      return -unidadesPorNotch;
    case GDK_SCROLL_SMOOTH:
      return roda.adicionar(ev.delta_y * unidadesPorNotch);
    default:
      return 0;
  }
}

}  // namespace plataforma

#pragma once
// GDK's scroll events in the wheel's common units (plataforma/roda.hpp).
#include <gdk/gdk.h>

#include <algorithm>
#include <vector>

#include "plataforma/roda.hpp"

namespace plataforma {

// One window's wheel: a notch for a wheel's step; for smooth scrolling (a touchpad, a trackpoint)
// the share of a notch, sent once it makes a whole unit, the rest kept for the next event.
// Sideways scrolling gives 0: neither window scrolls that way.
//
// A mouse's notch may come twice. On Wayland GDK gives it as a discrete step and, right after, as
// smooth scrolling of a size the compositor chooses (1.5 of a notch on sway); on X a wheel comes
// as smooth scrolling of exactly one notch and its discrete twin is dropped by GDK. So a device
// that has given a discrete step has notches, and its smooth scrolling is the same movement
// again: only its steps count. Devices without notches (on Wayland the touchpad's source device
// is a device of its own) and a wheel that never gives steps keep their smooth scrolling.
class RodaGtk {
 public:
  RodaGtk() = default;
  RodaGtk(const RodaGtk&) = delete;
  RodaGtk& operator=(const RodaGtk&) = delete;
  ~RodaGtk() {
    for (GdkDevice* d : comEntalhes_) g_object_unref(d);
  }

  int delta(const GdkEventScroll& ev) {
    GdkDevice* fonte = ev.device;
    if (GdkDevice* d = gdk_event_get_source_device(reinterpret_cast<const GdkEvent*>(&ev))) fonte = d;
    switch (ev.direction) {
      case GDK_SCROLL_UP:
      case GDK_SCROLL_DOWN:
        // Held, not only compared: a device that went away cannot be mistaken for a new one
        // made at the same address.
        if (fonte && std::find(comEntalhes_.begin(), comEntalhes_.end(), fonte) == comEntalhes_.end())
          comEntalhes_.push_back(static_cast<GdkDevice*>(g_object_ref(fonte)));
        return ev.direction == GDK_SCROLL_UP ? unidadesPorNotch : -unidadesPorNotch;
      case GDK_SCROLL_SMOOTH:
        if (fonte && std::find(comEntalhes_.begin(), comEntalhes_.end(), fonte) != comEntalhes_.end()) return 0;
        return acumulador_.adicionar(ev.delta_y * unidadesPorNotch);
      default:
        return 0;
    }
  }

 private:
  AcumuladorRoda acumulador_;
  std::vector<GdkDevice*> comEntalhes_;  // each with a reference of ours
};

}  // namespace plataforma

#pragma once
// Sizes between GTK's units and device pixels, and the scale the viewer lays its windows out at,
// the same for both windows.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace plataforma {

// The window system's scale factor: GTK's sizes and positions count units of that many device
// pixels; pictures and the pointer's precision are in device pixels.
inline int fatorDe(GtkWidget* w) { return w ? std::max(1, gtk_widget_get_scale_factor(w)) : 1; }

// Screen DPI / 96 times the scale factor, 1 without a widget.
inline double escalaDe(GtkWidget* w) {
  if (!w) return 1;
  const double dpi = gdk_screen_get_resolution(gtk_widget_get_screen(w));
  return (dpi > 0 ? dpi / 96 : 1) * fatorDe(w);
}

// A position in GTK's units as the device pixel it falls in.
inline int emDispositivo(double unidades, int fator) {
  constexpr double limite = 1 << 20;  // far outside any window; keeps the conversion defined
  if (!std::isfinite(unidades)) return 0;
  return static_cast<int>(std::floor(std::clamp(unidades * fator, -limite, limite)));
}

}  // namespace plataforma

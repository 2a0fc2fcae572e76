#pragma once
// What the drawing backend's types hold on Linux. Only the backend's own sources include this.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <mutex>
#include <vector>

#include "plataforma/desenho.hpp"

namespace plataforma {

struct Imagem::Nativa {
  cairo_surface_t* superficie = nullptr;  // CAIRO_FORMAT_ARGB32, owned

  // Smooth shrinking is far too slow to repeat on every pass (a 560-pixel brand into its
  // 46-pixel place costs milliseconds), so the last few scaled copies are kept, keyed by
  // size and sub-pixel position. They are exactly what drawing the picture there would
  // give on a transparent background, and are dropped when the picture changes.
  struct Escalada {
    double w, h, fx, fy;
    cairo_surface_t* superficie;  // owned
  };
  std::mutex mu;
  std::vector<Escalada> escaladas;  // newest last

  void esquecerEscaladas() {
    std::lock_guard trava(mu);
    for (auto& e : escaladas) cairo_surface_destroy(e.superficie);
    escaladas.clear();
  }
  ~Nativa() {
    esquecerEscaladas();
    if (superficie) cairo_surface_destroy(superficie);
  }
};

struct Fonte::Nativa {
  PangoFontDescription* descricao = nullptr;  // owned; never changed after creation
  ~Nativa() {
    if (descricao) pango_font_description_free(descricao);
  }
};

struct Contexto::Nativa {
  cairo_t* cr = nullptr;          // owned
  PangoLayout* layout = nullptr;  // owned; made at the first text of the pass and reused
  ~Nativa() {
    if (layout) g_object_unref(layout);
    if (cr) cairo_destroy(cr);
  }
};

// 0xRRGGBB as the source colour, opaque.
inline void definirCor(cairo_t* cr, std::uint32_t cor) {
  cairo_set_source_rgb(cr, ((cor >> 16) & 0xFF) / 255.0, ((cor >> 8) & 0xFF) / 255.0, (cor & 0xFF) / 255.0);
}

}  // namespace plataforma

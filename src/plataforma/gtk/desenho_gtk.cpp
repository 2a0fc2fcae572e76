#include "plataforma/gtk/desenho_gtk.hpp"

#include <algorithm>

#include "plataforma/gtk/desenho_cairo.hpp"

namespace plataforma {

DestinoGtk::DestinoGtk(GtkWidget* area, cairo_t* cr)
    : cr_(cr),
      fator_(std::max(1, gtk_widget_get_scale_factor(area))),
      largura_(gtk_widget_get_allocated_width(area) * fator_),
      altura_(gtk_widget_get_allocated_height(area) * fator_) {}

void DestinoGtk::copiar(const Imagem& quadro) {
  cairo_save(cr_);
  // GTK's context counts logical pixels; the picture has one pixel per device pixel.
  cairo_scale(cr_, 1.0 / fator_, 1.0 / fator_);
  cairo_set_source_surface(cr_, quadro.nativa().superficie, 0, 0);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr_, 0, 0, quadro.largura(), quadro.altura());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

}  // namespace plataforma

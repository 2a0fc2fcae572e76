#include "plataforma/gtk/desenho_gtk.hpp"

#include <algorithm>

#include "plataforma/gtk/desenho_cairo.hpp"
#include "plataforma/gtk/escala_gtk.hpp"

namespace plataforma {

AreaPinturaGtk::AreaPinturaGtk(GtkWidget* area, cairo_t* cr)
    : cr_(cr),
      fator_(fatorDe(area)),
      largura_(gtk_widget_get_allocated_width(area) * fator_),
      altura_(gtk_widget_get_allocated_height(area) * fator_) {}

void AreaPinturaGtk::copiar(const Imagem& imagem) {
  cairo_save(cr_);
  // GTK's context counts logical pixels; the picture has one pixel per device pixel.
  cairo_scale(cr_, 1.0 / fator_, 1.0 / fator_);
  cairo_set_source_surface(cr_, imagem.nativa().superficie, 0, 0);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr_, 0, 0, imagem.largura(), imagem.altura());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

}  // namespace plataforma

#pragma once
// The paint destination of a GTK "draw" handler. Use it inside the handler:
//   plataforma::AreaPinturaGtk destino(widget, cr);
//   visualizador::pintarDuplo(destino, pintar);
#include <gtk/gtk.h>

#include "plataforma/desenho.hpp"

namespace plataforma {

class AreaPinturaGtk final : public AreaPintura {
 public:
  // The size is the widget's allocation in device pixels (times GDK's scale factor), so that a
  // pass paints every physical pixel; cr belongs to GTK and is only borrowed.
  AreaPinturaGtk(GtkWidget* area, cairo_t* cr);
  int largura() const override { return largura_; }
  int altura() const override { return altura_; }
  void copiar(const Imagem& imagem) override;

 private:
  cairo_t* cr_;
  int fator_;
  int largura_;
  int altura_;
};

}  // namespace plataforma

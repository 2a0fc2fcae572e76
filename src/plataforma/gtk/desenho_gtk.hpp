#pragma once
// The paint destination of a GTK "draw" handler. Use it inside the handler:
//   plataforma::DestinoGtk destino(widget, cr);
//   visualizador::pintarDuplo(destino, pintar);
#include <gtk/gtk.h>

#include "plataforma/desenho.hpp"

namespace plataforma {

class DestinoGtk final : public Destino {
 public:
  // The size is the widget's allocation in device pixels (times GDK's scale factor), so that a
  // pass paints every physical pixel; cr belongs to GTK and is only borrowed.
  DestinoGtk(GtkWidget* area, cairo_t* cr);
  int largura() const override { return largura_; }
  int altura() const override { return altura_; }
  void copiar(const Imagem& quadro) override;

 private:
  cairo_t* cr_;
  int fator_;
  int largura_;
  int altura_;
};

}  // namespace plataforma

// Window icons for GTK windows.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "plataforma/gtk/desenho_cairo.hpp"
#include "plataforma/gtk/marca_gtk.hpp"

namespace plataforma {

void definirIcones(JanelaNativa* janela, std::span<const Imagem* const> icones) {
  if (!janela) return;
  GList* lista = nullptr;
  for (const Imagem* icone : icones) {
    if (!icone) continue;
    // GdkPixbuf wants straight (not premultiplied) RGBA; this conversion undoes ours.
    GdkPixbuf* pb = gdk_pixbuf_get_from_surface(icone->nativa().superficie, 0, 0, icone->largura(), icone->altura());
    if (pb) lista = g_list_append(lista, pb);
  }
  if (!lista) return;
  gtk_window_set_icon_list(janelaGtk(janela), lista);  // takes its own references
  g_list_free_full(lista, g_object_unref);
}

// GTK draws its own title bar (or the window manager does) and offers no colour for it.
bool definirCoresDoTitulo(JanelaNativa*, std::uint32_t, std::uint32_t) { return false; }

}  // namespace plataforma

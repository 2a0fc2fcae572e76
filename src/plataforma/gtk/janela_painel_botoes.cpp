// The panel's buttons: GTK buttons for the pointer, the keyboard and the focus, whose whole look
// is the viewer's.
#include "plataforma/gtk/cursor_gtk.hpp"
#include "plataforma/gtk/desenho_gtk.hpp"
#include "plataforma/gtk/janela_painel_gtk.hpp"

namespace plataforma::painel_gtk {

GtkWidget* JanelaPainelGtk::novoBotao(bool tabulavel) {
  // No label inside: the caption is painted, and a label would ask for room of its own.
  GtkWidget* b = gtk_button_new();
  gtk_widget_set_can_focus(b, tabulavel);
  gtk_widget_set_focus_on_click(b, tabulavel);
  GtkCssProvider* p = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      p, "button { min-height: 0; min-width: 0; padding: 0; margin: 0; border: none; box-shadow: none; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(b), GTK_STYLE_PROVIDER(p),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(p);
  g_signal_connect(b, "draw", G_CALLBACK(aoDesenharBotao), this);
  g_signal_connect(b, "clicked", G_CALLBACK(aoClicar), this);
  g_signal_connect_after(b, "realize", G_CALLBACK(aoRealizarBotao), this);
  // Pressed and focused are states of the paint: any change of them repaints.
  g_signal_connect(b, "state-flags-changed",
                   G_CALLBACK(+[](GtkWidget* w, GtkStateFlags, gpointer) { gtk_widget_queue_draw(w); }), nullptr);
  return b;
}

gboolean JanelaPainelGtk::aoDesenharBotao(GtkWidget* w, cairo_t* cr, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (eu->eventos_.pintarBotao) {
    AreaPinturaGtk area(w, cr);
    const EstadoBotao estado{(gtk_widget_get_state_flags(w) & GTK_STATE_FLAG_ACTIVE) != 0,
                             gtk_widget_has_visible_focus(w) != 0};
    eu->eventos_.pintarBotao(eu->controleDe(w), area, estado);
  }
  // Nothing of the theme's button is drawn.
  return TRUE;
}

void JanelaPainelGtk::aoClicar(GtkButton* b, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (eu->eventos_.clique) eu->eventos_.clique(eu->controleDe(GTK_WIDGET(b)));
}

// The pointer over a button is the hand; the button's input window is only there once realised.
void JanelaPainelGtk::aoRealizarBotao(GtkWidget* b, gpointer) {
  definirMao(gtk_button_get_event_window(GTK_BUTTON(b)), true);
}

}  // namespace plataforma::painel_gtk

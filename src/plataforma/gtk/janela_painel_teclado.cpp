// The panel window's keys that mean something to the window (Tab, Shift+Tab, Enter) and the wheel
// anywhere over it.
#include <algorithm>

#include "plataforma/gtk/janela_painel_gtk.hpp"
#include "plataforma/gtk/roda_gtk.hpp"

namespace plataforma::painel_gtk {

namespace {

bool tabStop(TipoControle t) {
  return t == TipoControle::Campo || t == TipoControle::CampoSenha || t == TipoControle::Botao;
}

}  // namespace

// Through the shown controls that have a tab stop, in order of creation, round at either end;
// GTK's own order would follow the controls' places instead.
void JanelaPainelGtk::moverFoco(bool paraTras) {
  std::vector<GtkWidget*> paradas;
  for (const auto& c : controles_)
    if (c.widget && tabStop(c.tipo) && gtk_widget_get_visible(c.widget) && gtk_widget_is_sensitive(c.widget))
      paradas.push_back(c.widget);
  if (paradas.empty()) return;
  const auto n = static_cast<long>(paradas.size());
  const auto achada = std::find(paradas.begin(), paradas.end(), gtk_window_get_focus(GTK_WINDOW(janela_)));
  long i = achada == paradas.end() ? -1 : achada - paradas.begin();
  if (i < 0)
    i = paraTras ? n - 1 : 0;
  else
    i = (i + (paraTras ? n - 1 : 1)) % n;
  gtk_window_set_focus_visible(GTK_WINDOW(janela_), TRUE);
  // A field reached with Tab has its text selected, ready to be typed over.
  gtk_widget_grab_focus(paradas[static_cast<std::size_t>(i)]);
}

gboolean JanelaPainelGtk::aoTeclar(GtkWidget* w, GdkEventKey* ev, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  const auto outros = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
  if (ev->state & outros) return FALSE;
  switch (ev->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
      eu->moverFoco(ev->keyval == GDK_KEY_ISO_Left_Tab || (ev->state & GDK_SHIFT_MASK));
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      // A field reports Enter itself and a button is pressed by it; with the focus on neither,
      // Enter still means Enter to the panel.
      GtkWidget* foco = gtk_window_get_focus(GTK_WINDOW(w));
      if (foco && (GTK_IS_ENTRY(foco) || GTK_IS_BUTTON(foco))) return FALSE;
      if (eu->eventos_.enter) eu->eventos_.enter();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

gboolean JanelaPainelGtk::aoRolar(GtkWidget*, GdkEventScroll* ev, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  const int delta = eu->roda_.delta(*ev);
  if (delta != 0 && eu->eventos_.roda) eu->eventos_.roda(delta);
  return TRUE;
}

}  // namespace plataforma::painel_gtk

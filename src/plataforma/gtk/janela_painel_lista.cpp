// The panel's list area: painted by the viewer, its pointer events in device pixels with the
// window system's click, double-click and right-click order, and the hand where the viewer says.
#include <cstdlib>

#include "plataforma/gtk/cursor_gtk.hpp"
#include "plataforma/gtk/desenho_gtk.hpp"
#include "plataforma/gtk/janela_painel_gtk.hpp"

namespace plataforma::painel_gtk {

bool DuploClique::duplo(std::uint32_t tempo, double x, double y, int limiteMs, int distancia) {
  // Unsigned difference: right across the wrap of the server's millisecond clock.
  const bool d = temAnterior_ && tempo - tempo_ <= static_cast<std::uint32_t>(limiteMs) &&
                 std::abs(x - x_) <= distancia && std::abs(y - y_) <= distancia;
  temAnterior_ = !d;
  tempo_ = tempo;
  x_ = x;
  y_ = y;
  return d;
}

GtkWidget* JanelaPainelGtk::novaLista() {
  GtkWidget* l = gtk_drawing_area_new();
  // No scroll mask: the wheel over the list goes on to the window, like the wheel anywhere else.
  gtk_widget_add_events(l, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                               GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(l, "draw", G_CALLBACK(aoDesenharLista), this);
  g_signal_connect(l, "motion-notify-event", G_CALLBACK(aoMoverLista), this);
  g_signal_connect(l, "enter-notify-event", G_CALLBACK(aoCruzarLista), this);
  g_signal_connect(l, "leave-notify-event", G_CALLBACK(aoCruzarLista), this);
  g_signal_connect(l, "button-press-event", G_CALLBACK(aoBotaoLista), this);
  g_signal_connect(l, "button-release-event", G_CALLBACK(aoBotaoLista), this);
  return l;
}

gboolean JanelaPainelGtk::aoDesenharLista(GtkWidget* w, cairo_t* cr, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (eu->eventos_.pintarLista) {
    AreaPinturaGtk area(w, cr);
    eu->eventos_.pintarLista(area);
  }
  return TRUE;
}

// The pointer at (x, y) of the list, in GTK's units: the viewer hears of it and picks the cursor.
void JanelaPainelGtk::apontarLista(double x, double y) {
  const int dx = dispositivo(x), dy = dispositivo(y);
  if (eventos_.listaMovimento) eventos_.listaMovimento(dx, dy);
  // The handler may have closed the window.
  if (!lista_) return;
  const bool mao = eventos_.listaMao && eventos_.listaMao(dx, dy);
  GdkWindow* gw = gtk_widget_get_window(lista_);
  if (mao == maoNaLista_ || !gw) return;
  maoNaLista_ = mao;
  definirMao(gw, mao);
}

// Where the pointer is now, asked rather than told: after a menu, whose grab kept the pointer's
// comings and goings from the list (and whose end may tell the list of a pointer long gone, when
// the menu went with a click outside), the row under it, if any, is the one highlighted.
void JanelaPainelGtk::reapontarLista() {
  if (!lista_ || !gtk_widget_get_realized(lista_)) return;
  GdkDevice* ponteiro = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(lista_)));
  double x = 0, y = 0;
  GdkWindow* sob = ponteiro ? gdk_device_get_window_at_position_double(ponteiro, &x, &y) : nullptr;
  if (sob && sob == gtk_widget_get_window(lista_))
    apontarLista(x, y);
  else if (eventos_.listaSaida)
    eventos_.listaSaida();
}

gboolean JanelaPainelGtk::aoMoverLista(GtkWidget*, GdkEventMotion* ev, gpointer dados) {
  static_cast<JanelaPainelGtk*>(dados)->apontarLista(ev->x, ev->y);
  return TRUE;
}

// Coming in is a movement, as it is where the pointer's arrival is a move message. Crossings into
// or out of a child window are no crossing of the list's border. Those that a grab's start or end
// makes up (a menu's) may tell of a pointer that has long moved on: where it is is asked instead.
gboolean JanelaPainelGtk::aoCruzarLista(GtkWidget*, GdkEventCrossing* ev, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (ev->detail == GDK_NOTIFY_INFERIOR) return TRUE;
  if (ev->mode != GDK_CROSSING_NORMAL)
    eu->reapontarLista();
  else if (ev->type == GDK_ENTER_NOTIFY)
    eu->apontarLista(ev->x, ev->y);
  else if (eu->eventos_.listaSaida)
    eu->eventos_.listaSaida();
  return TRUE;
}

// GTK reports a double click as two presses and then a double press; the viewer expects one
// click and then the double-click, so the double is found here and GTK's own is ignored.
gboolean JanelaPainelGtk::aoBotaoLista(GtkWidget* w, GdkEventButton* ev, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  const int x = eu->dispositivo(ev->x), y = eu->dispositivo(ev->y);
  if (ev->type == GDK_BUTTON_PRESS) {
    if (ev->button != GDK_BUTTON_PRIMARY) {
      eu->duplo_.esquecer();
      return TRUE;
    }
    gint tempo = 400, distancia = 5;
    g_object_get(gtk_widget_get_settings(w), "gtk-double-click-time", &tempo, "gtk-double-click-distance", &distancia,
                 nullptr);
    if (eu->duplo_.duplo(ev->time, ev->x, ev->y, tempo, distancia)) {
      if (eu->eventos_.listaDuploClique) eu->eventos_.listaDuploClique(x, y);
    } else if (eu->eventos_.listaClique) {
      eu->eventos_.listaClique(x, y);
    }
  } else if (ev->type == GDK_BUTTON_RELEASE && ev->button == GDK_BUTTON_SECONDARY) {
    // A release outside still comes here through the press's grab; only one over the list counts.
    const bool dentro = ev->x >= 0 && ev->y >= 0 && ev->x < gtk_widget_get_allocated_width(w) &&
                        ev->y < gtk_widget_get_allocated_height(w);
    if (dentro && eu->eventos_.listaCliqueDireito) eu->eventos_.listaCliqueDireito(x, y);
  }
  return TRUE;
}

}  // namespace plataforma::painel_gtk

// The panel window on GTK 3: the top-level window, its size and place, its loop, timers and
// posted work.
#include <algorithm>
#include <cmath>
#include <utility>

#include "plataforma/gtk/desenho_gtk.hpp"
#include "plataforma/gtk/escala_gtk.hpp"
#include "plataforma/gtk/iniciar_gtk.hpp"
#include "plataforma/gtk/janela_painel_gtk.hpp"
#include "plataforma/gtk/marca_gtk.hpp"

namespace plataforma {
namespace painel_gtk {

namespace {

// The shortest timer interval, as the window system on the other side has one too: a zero
// interval would keep the loop busy.
constexpr int intervaloMinimoMs = 10;

// Lives as long as its GLib source, which goes before the window's events do.
struct Temporizador {
  std::function<void(int)>* chamar;
  int id;
};

}  // namespace

JanelaPainelGtk::JanelaPainelGtk(EventosPainel eventos)
    : eventos_(std::move(eventos)), vivos_(std::make_shared<Vivos>()) {}

JanelaPainelGtk::~JanelaPainelGtk() {
  if (janela_) gtk_widget_destroy(janela_);
  vivos_->aberta = false;
  esquecerWidgets();
  soltarTela();
  if (laco_) g_main_loop_unref(laco_);
}

// The screen outlives the window: its handler must not reach a window that is gone.
void JanelaPainelGtk::soltarTela() {
  if (!tela_) return;
  if (aoMudarDpi_) g_signal_handler_disconnect(tela_, aoMudarDpi_);
  aoMudarDpi_ = 0;
  g_object_unref(tela_);
  tela_ = nullptr;
}

void JanelaPainelGtk::criar(const std::string& titulo) {
  laco_ = g_main_loop_new(nullptr, FALSE);
  janela_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  fixo_ = gtk_fixed_new();
  gtk_window_set_title(GTK_WINDOW(janela_), titulo.c_str());
  gtk_window_set_resizable(GTK_WINDOW(janela_), FALSE);
  gtk_window_set_position(GTK_WINDOW(janela_), GTK_WIN_POS_CENTER);
  // The viewer paints the whole client area; the theme's background would only flash first.
  gtk_widget_set_app_paintable(janela_, TRUE);
  gtk_container_add(GTK_CONTAINER(janela_), fixo_);
  gtk_widget_show(fixo_);
  // Scrolling over any part of the window, children included, ends up here.
  gtk_widget_add_events(janela_, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);

  g_signal_connect(janela_, "destroy", G_CALLBACK(aoDestruir), this);
  g_signal_connect(janela_, "map-event", G_CALLBACK(aoMapear), this);
  g_signal_connect(janela_, "key-press-event", G_CALLBACK(aoTeclar), this);
  g_signal_connect(janela_, "scroll-event", G_CALLBACK(aoRolar), this);
  // The scale changes with the monitor the window is on (its scale factor) and with the
  // display's DPI (a desktop's setting, which GDK gives the screen).
  g_signal_connect(janela_, "notify::scale-factor", G_CALLBACK(aoMudarEscala), this);
  tela_ = GDK_SCREEN(g_object_ref(gtk_widget_get_screen(janela_)));
  aoMudarDpi_ = g_signal_connect(tela_, "notify::resolution", G_CALLBACK(aoMudarEscala), this);
  // Before the children: the controls are drawn over the painted client area.
  g_signal_connect(fixo_, "draw", G_CALLBACK(aoDesenhar), this);
}

JanelaNativa* JanelaPainelGtk::nativa() { return janela_ ? janelaNativa(GTK_WINDOW(janela_)) : nullptr; }

int JanelaPainelGtk::fator() const { return fatorDe(janela_); }

int JanelaPainelGtk::logico(int dispositivo) const {
  const int f = fator();
  // Rounded up: a size short of a pixel would leave a row or column unpainted.
  return dispositivo >= 0 ? (dispositivo + f - 1) / f : -((-dispositivo) / f);
}

int JanelaPainelGtk::dispositivo(double logico) const { return emDispositivo(logico, fator()); }

double JanelaPainelGtk::escala() const { return escalaDada_ = escalaDe(janela_); }

// Reported once per change of what escala() gives, whichever of the two moved.
void JanelaPainelGtk::aoMudarEscala(GObject*, GParamSpec*, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (!eu->janela_ || escalaDe(eu->janela_) == eu->escalaDada_) return;
  if (eu->eventos_.escalaMudou) eu->eventos_.escalaMudou();
}

void JanelaPainelGtk::definirTamanho(int largura, int altura) {
  if (!janela_) return;
  largura_ = std::max(1, largura);
  altura_ = std::max(1, altura);
  // Not resizable: GTK makes the window exactly what its content asks for. It is centred when it
  // is first shown (aoMapear); after that it stays where the user has it.
  gtk_widget_set_size_request(fixo_, logico(largura_), logico(altura_));
}

// Centres the outer window, frame included, on the primary monitor. The frame's size is known
// only once the window manager has put one around the window.
void JanelaPainelGtk::centrar() {
  GdkWindow* gw = gtk_widget_get_window(janela_);
  if (!gw) return;
  GdkDisplay* d = gtk_widget_get_display(janela_);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(d);
  if (!monitor) monitor = gdk_display_get_monitor_at_window(d, gw);
  if (!monitor) return;
  GdkRectangle tela{}, fora{};
  gdk_monitor_get_geometry(monitor, &tela);
  gdk_window_get_frame_extents(gw, &fora);
  // The client area's size as asked, not as the window has it yet: a resize may be on its way.
  int dentroL = 0, dentroA = 0;
  gtk_window_get_size(GTK_WINDOW(janela_), &dentroL, &dentroA);
  const int moldL = std::max(0, fora.width - dentroL), moldA = std::max(0, fora.height - dentroA);
  const int l = logico(largura_) + moldL, a = logico(altura_) + moldA;
  const int x = tela.x + (tela.width - l) / 2, y = tela.y + (tela.height - a) / 2;
  // The frame's corner goes there: the gravity is the default, north-west.
  if (x != fora.x || y != fora.y) gtk_window_move(GTK_WINDOW(janela_), x, y);
}

gboolean JanelaPainelGtk::aoMapear(GtkWidget*, GdkEvent*, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (!eu->centrado_) {
    eu->centrado_ = true;
    eu->centrar();
  }
  return FALSE;
}

void JanelaPainelGtk::mostrarJanela() {
  if (janela_) gtk_widget_show(janela_);
}

void JanelaPainelGtk::rodar() {
  if (janela_) g_main_loop_run(laco_);
}

gboolean JanelaPainelGtk::aoDesenhar(GtkWidget* w, cairo_t* cr, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (eu->eventos_.pintar) {
    AreaPinturaGtk area(w, cr);
    eu->eventos_.pintar(area);
  }
  return FALSE;
}

// Once the window is gone nothing of it may be reached: no timer, no posted work, no handler of
// a child being torn down (a field losing the focus as it goes would call into the viewer while
// the viewer may itself be closing).
void JanelaPainelGtk::aoDestruir(GtkWidget*, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  eu->vivos_->aberta = false;
  for (auto& [id, fonte] : eu->temporizadores_) g_source_remove(fonte);
  eu->temporizadores_.clear();
  for (auto& c : eu->controles_)
    if (c.widget) g_signal_handlers_disconnect_by_data(c.widget, eu);
  if (eu->fixo_) g_signal_handlers_disconnect_by_data(eu->fixo_, eu);
  eu->soltarTela();
  eu->esquecerWidgets();
  if (eu->lacoMenu_) g_main_loop_quit(eu->lacoMenu_);
  g_main_loop_quit(eu->laco_);
}

void JanelaPainelGtk::esquecerWidgets() {
  janela_ = fixo_ = lista_ = nullptr;
  for (auto& c : controles_) c.widget = nullptr;
}

void JanelaPainelGtk::iniciarTemporizador(int id, int intervaloMs) {
  if (!janela_) return;
  // The same id again replaces the timer, as the window system on the other side does.
  if (auto it = temporizadores_.find(id); it != temporizadores_.end()) {
    g_source_remove(it->second);
    temporizadores_.erase(it);
  }
  auto disparar = [](gpointer p) -> gboolean {
    auto* t = static_cast<Temporizador*>(p);
    if (*t->chamar) (*t->chamar)(t->id);
    return G_SOURCE_CONTINUE;
  };
  temporizadores_[id] = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max(intervaloMinimoMs, intervaloMs)), disparar,
      new Temporizador{&eventos_.temporizador, id}, [](gpointer p) { delete static_cast<Temporizador*>(p); });
}

// Runs only while the window is there, so it may reach this object.
void JanelaPainelGtk::postar() {
  postarGtk(vivos_, [this] {
    if (eventos_.postado) eventos_.postado();
  });
}

}  // namespace painel_gtk

base::Resultado<std::unique_ptr<JanelaPainel>> JanelaPainel::criar(const std::string& titulo, EventosPainel eventos) {
  if (auto r = iniciarGtk(); !r) return base::falha(r.error());
  auto j = std::make_unique<painel_gtk::JanelaPainelGtk>(std::move(eventos));
  j->criar(titulo);
  return std::unique_ptr<JanelaPainel>(std::move(j));
}

}  // namespace plataforma

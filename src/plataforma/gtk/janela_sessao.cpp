// The session window on GTK 3.
#include "plataforma/janela_sessao.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "plataforma/gtk/janela_sessao_teclas.hpp"
#include "plataforma/gtk/marca_gtk.hpp"

namespace plataforma {
namespace {

// What callbacks queued from other threads may still reach after the window is gone: they
// hold a share of this, and it says whether the widgets are alive. Touched on the GTK thread only,
// except the flag.
struct Vivos {
  GtkWidget* janela = nullptr;
  GtkWidget* area = nullptr;
  std::atomic<bool> repinturaPendente{false};
};

struct Superficie {
  void operator()(cairo_surface_t* s) const {
    // Finished first: nothing beneath may read the borrowed pixels once the frame lock is gone.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
  }
};

int botaoDe(guint botao, BotaoSessao& b) {
  switch (botao) {
    case 1:
      b = BotaoSessao::Esquerdo;
      return 1;
    case 2:
      b = BotaoSessao::Meio;
      return 1;
    case 3:
      b = BotaoSessao::Direito;
      return 1;
    default:
      return 0;
  }
}

// The smoothing of the stretch. Down to half the size, bilinear sampling already lets every
// source pixel count, and the X server does it cheaply; further down it would skip pixels, so
// Cairo's own box-filtered scaling takes over (about five times slower per paint at full HD).
cairo_filter_t filtro(int largura, int altura, int cl, int ca) {
  const bool muitoMenor = static_cast<long long>(cl) * 2 < largura || static_cast<long long>(ca) * 2 < altura;
  return muitoMenor ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR;
}

int pixel(double v) {
  constexpr double limite = 1 << 20;  // far outside any client area; keeps the conversion defined
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::floor(std::clamp(v, -limite, limite)));
}

class JanelaGtk final : public JanelaSessao {
 public:
  JanelaGtk(int largura, int altura, EventosSessao eventos)
      : eventos_(std::move(eventos)), largura_(largura), altura_(altura), vivos_(std::make_shared<Vivos>()) {}

  ~JanelaGtk() override {
    if (vivos_->janela) gtk_widget_destroy(vivos_->janela);
    vivos_->janela = vivos_->area = nullptr;
    if (laco_) g_main_loop_unref(laco_);
  }

  void criar(const std::string& titulo) {
    GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    vivos_->janela = janela;
    vivos_->area = area;
    laco_ = g_main_loop_new(nullptr, FALSE);

    gtk_window_set_title(GTK_WINDOW(janela), titulo.c_str());
    gtk_window_set_default_size(GTK_WINDOW(janela), largura_, altura_);
    gtk_window_set_resizable(GTK_WINDOW(janela), TRUE);
    // The picture covers the whole area; before the first one nothing is painted, not even the
    // theme's background.
    gtk_widget_set_app_paintable(janela, TRUE);
    gtk_container_add(GTK_CONTAINER(janela), area);
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);

    g_signal_connect(janela, "destroy", G_CALLBACK(aoDestruir), this);
    g_signal_connect(janela, "map-event", G_CALLBACK(aoMapear), this);
    g_signal_connect(janela, "key-press-event", G_CALLBACK(aoTeclar), this);
    g_signal_connect(janela, "key-release-event", G_CALLBACK(aoTeclar), this);
    g_signal_connect(area, "realize", G_CALLBACK(aoRealizar), this);
    g_signal_connect(area, "draw", G_CALLBACK(aoDesenhar), this);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(aoMover), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(aoBotao), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(aoBotao), this);
    g_signal_connect(area, "scroll-event", G_CALLBACK(aoRolar), this);

    gtk_widget_show_all(janela);
  }

  JanelaNativa* nativa() override { return vivos_->janela ? janelaNativa(GTK_WINDOW(vivos_->janela)) : nullptr; }

  double escala() const override {
    if (!vivos_->janela) return 1;
    double dpi = gdk_screen_get_resolution(gtk_widget_get_screen(vivos_->janela));
    double e = dpi > 0 ? dpi / 96 : 1;
    return e * gtk_widget_get_scale_factor(vivos_->janela);
  }

  void pedirRepintura() override {
    if (vivos_->repinturaPendente.exchange(true)) return;
    g_idle_add_full(G_PRIORITY_DEFAULT, repintar, new std::shared_ptr<Vivos>(vivos_), soltarVivos);
  }

  void definirTitulo(const std::string& titulo) override {
    struct Pedido {
      std::shared_ptr<Vivos> vivos;
      std::string titulo;
    };
    auto fazer = [](gpointer p) -> gboolean {
      auto* pedido = static_cast<Pedido*>(p);
      if (pedido->vivos->janela) gtk_window_set_title(GTK_WINDOW(pedido->vivos->janela), pedido->titulo.c_str());
      return G_SOURCE_REMOVE;
    };
    // Always queued, never run in place: a free context (before the loop starts or after it
    // ends) would otherwise run it on the calling thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, fazer, new Pedido{vivos_, titulo},
                    [](gpointer p) { delete static_cast<Pedido*>(p); });
  }

  void rodar() override {
    if (vivos_->janela) g_main_loop_run(laco_);
  }

 private:
  static void soltarVivos(gpointer p) { delete static_cast<std::shared_ptr<Vivos>*>(p); }

  static gboolean repintar(gpointer p) {
    auto& vivos = *static_cast<std::shared_ptr<Vivos>*>(p);
    // Cleared before the paint is queued: a frame stored after this asks again.
    vivos->repinturaPendente = false;
    if (vivos->area) gtk_widget_queue_draw(vivos->area);
    return G_SOURCE_REMOVE;
  }

  static void aoDestruir(GtkWidget*, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    eu->vivos_->janela = eu->vivos_->area = nullptr;
    g_main_loop_quit(eu->laco_);
  }

  // The outer size counts the window manager's frame, known only once the window is shown.
  static gboolean aoMapear(GtkWidget* w, GdkEvent*, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    if (eu->ajustado_) return FALSE;
    eu->ajustado_ = true;
    GdkRectangle fora{};
    gdk_window_get_frame_extents(gtk_widget_get_window(w), &fora);
    int dentroL = 0, dentroA = 0;
    gtk_window_get_size(GTK_WINDOW(w), &dentroL, &dentroA);
    const int bordaL = fora.width - dentroL, bordaA = fora.height - dentroA;
    if ((bordaL > 0 || bordaA > 0) && eu->largura_ > bordaL && eu->altura_ > bordaA)
      gtk_window_resize(GTK_WINDOW(w), eu->largura_ - bordaL, eu->altura_ - bordaA);
    return FALSE;
  }

  static void aoRealizar(GtkWidget* area, gpointer) {
    GdkCursor* seta = gdk_cursor_new_for_display(gtk_widget_get_display(area), GDK_LEFT_PTR);
    gdk_window_set_cursor(gtk_widget_get_window(area), seta);
    if (seta) g_object_unref(seta);
  }

  static gboolean aoDesenhar(GtkWidget* area, cairo_t* cr, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    const int cl = gtk_widget_get_allocated_width(area), ca = gtk_widget_get_allocated_height(area);
    if (cl <= 0 || ca <= 0 || !eu->eventos_.comQuadro) return TRUE;
    eu->eventos_.comQuadro([&](const std::uint8_t* bgra, int largura, int altura) {
      // Blue, green, red, alpha in memory is Cairo's native 32-bit pixel on little-endian
      // machines; RGB24 ignores the alpha byte, which is opaque anyway.
      std::unique_ptr<cairo_surface_t, Superficie> s(cairo_image_surface_create_for_data(
          const_cast<std::uint8_t*>(bgra), CAIRO_FORMAT_RGB24, largura, altura, largura * 4));
      if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return;
      cairo_save(cr);
      cairo_scale(cr, static_cast<double>(cl) / largura, static_cast<double>(ca) / altura);
      cairo_set_source_surface(cr, s.get(), 0, 0);
      cairo_pattern_t* padrao = cairo_get_source(cr);
      cairo_pattern_set_filter(padrao, filtro(largura, altura, cl, ca));
      // Without it the filter fades the outer pixels into black at the edges.
      cairo_pattern_set_extend(padrao, CAIRO_EXTEND_PAD);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_rectangle(cr, 0, 0, largura, altura);
      cairo_fill(cr);
      cairo_restore(cr);
    });
    return TRUE;
  }

  static gboolean aoMover(GtkWidget* area, GdkEventMotion* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    if (eu->eventos_.mover)
      eu->eventos_.mover(pixel(ev->x), pixel(ev->y), gtk_widget_get_allocated_width(area),
                         gtk_widget_get_allocated_height(area));
    return TRUE;
  }

  // A release outside the window still arrives, through the implicit grab of the press, and is
  // sent: the remote button is never left held.
  static gboolean aoBotao(GtkWidget* area, GdkEventButton* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    // The extra events GTK adds for double and triple clicks are not buttons of their own.
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE;
    BotaoSessao b{};
    if (!botaoDe(ev->button, b) || !eu->eventos_.botao) return TRUE;
    eu->eventos_.botao(b, ev->type == GDK_BUTTON_PRESS, pixel(ev->x), pixel(ev->y),
                       gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
    return TRUE;
  }

  static gboolean aoRolar(GtkWidget*, GdkEventScroll* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    int notches = 0;
    switch (ev->direction) {
      case GDK_SCROLL_UP:
        notches = 1;
        break;
      case GDK_SCROLL_DOWN:
        notches = -1;
        break;
      case GDK_SCROLL_SMOOTH:
        notches = eu->roda_.adicionar(ev->delta_y);
        break;
      default:
        break;  // horizontal: no such message on the remote side
    }
    if (!eu->eventos_.roda) return TRUE;
    constexpr int porNotch = 120;
    for (int i = 0; i < std::abs(notches); ++i) eu->eventos_.roda(notches > 0 ? porNotch : -porNotch);
    return TRUE;
  }

  // Every key goes to the remote side, system keys included: returning TRUE here keeps GTK's
  // own handling (focus keys, mnemonics, accelerators, F10) from ever seeing it.
  static gboolean aoTeclar(GtkWidget* w, GdkEventKey* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    guint base = 0;
    if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gtk_widget_get_display(w)),
                                             ev->hardware_keycode, static_cast<GdkModifierType>(0), ev->group, &base,
                                             nullptr, nullptr, nullptr))
      base = 0;
    auto t = traduzirTecla(ev->hardware_keycode, base, ev->keyval);
    if (t && eu->eventos_.tecla) eu->eventos_.tecla(*t, ev->type == GDK_KEY_PRESS);
    return TRUE;
  }

  EventosSessao eventos_;
  int largura_;
  int altura_;
  std::shared_ptr<Vivos> vivos_;
  GMainLoop* laco_ = nullptr;
  AcumuladorRoda roda_;
  bool ajustado_ = false;
};

}  // namespace

base::Resultado<std::unique_ptr<JanelaSessao>> JanelaSessao::abrir(const std::string& titulo, int largura, int altura,
                                                                   EventosSessao eventos) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* d = g_getenv("DISPLAY");
    return base::falha(std::string("cannot open display: ") + (d ? d : ""));
  }
  auto j = std::make_unique<JanelaGtk>(largura, altura, std::move(eventos));
  j->criar(titulo);
  return std::unique_ptr<JanelaSessao>(std::move(j));
}

}  // namespace plataforma

// The session window on GTK 3.
#include "plataforma/janela_sessao.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "plataforma/gtk/escala_gtk.hpp"
#include "plataforma/gtk/iniciar_gtk.hpp"
#include "plataforma/gtk/marca_gtk.hpp"
#include "plataforma/gtk/roda_gtk.hpp"
#include "plataforma/gtk/vivos_gtk.hpp"
#include "plataforma/janela_sessao_presas.hpp"
#include "plataforma/linux/teclas_x.hpp"

namespace plataforma {
namespace {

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

// The property whose changes mark how far the X server has got through our requests.
constexpr const char* marcoDoServidor = "_VISUALIZADOR_QUADRO";

// A size in device pixels as the nearest whole size in GTK's units.
int emUnidades(int dispositivo, int f) { return std::max(1, (dispositivo + f / 2) / f); }

// Whether the window is on an X server, where a wheel's notches come as fine scrolling alone.
bool rolarFinoNaArea(GtkWidget* janela) {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(janela));
#else
  (void)janela;
  return false;
#endif
}

class JanelaGtk final : public JanelaSessao {
 public:
  JanelaGtk(int largura, int altura, EventosSessao eventos)
      : eventos_(std::move(eventos)), largura_(largura), altura_(altura), vivos_(std::make_shared<Vivos>()) {}

  ~JanelaGtk() override {
    soltarTeclado();
    // Its destruction releases what is held, as when it is closed.
    if (janela_) gtk_widget_destroy(janela_);
    esquecer();
    if (laco_) g_main_loop_unref(laco_);
  }

  void criar(const std::string& titulo) {
    GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    janela_ = janela;
    area_ = area;
    laco_ = g_main_loop_new(nullptr, FALSE);

    gtk_window_set_title(GTK_WINDOW(janela), titulo.c_str());
    // The size asked for is in device pixels, as the remote side's screens are, whatever the scale.
    const int f = fatorDe(janela);
    gtk_window_set_default_size(GTK_WINDOW(janela), emUnidades(largura_, f), emUnidades(altura_, f));
    gtk_window_set_resizable(GTK_WINDOW(janela), TRUE);
    // The picture covers the whole area; before the first one nothing is painted, not even the
    // theme's background.
    gtk_widget_set_app_paintable(janela, TRUE);
    gtk_widget_add_events(janela, GDK_PROPERTY_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(janela), area);
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    // GDK gives a window that takes fine scrolling no discrete wheel steps. On X a wheel comes as
    // fine scrolling of exactly a notch, and the area takes it. On Wayland a notch comes as a step
    // and as fine scrolling of the compositor's size: the area takes the steps, the window around
    // it the fine scrolling (a touchpad's), and roda_ counts each movement once.
    gtk_widget_add_events(rolarFinoNaArea(janela) ? area : janela, GDK_SMOOTH_SCROLL_MASK);

    g_signal_connect(janela, "destroy", G_CALLBACK(aoDestruir), this);
    g_signal_connect(janela, "map-event", G_CALLBACK(aoMapear), this);
    g_signal_connect(janela, "key-press-event", G_CALLBACK(aoTeclar), this);
    g_signal_connect(janela, "key-release-event", G_CALLBACK(aoTeclar), this);
    g_signal_connect(janela, "focus-in-event", G_CALLBACK(aoGanharFoco), this);
    g_signal_connect(janela, "focus-out-event", G_CALLBACK(aoPerderFoco), this);
    g_signal_connect(janela, "grab-broken-event", G_CALLBACK(aoPerderAgarre), this);
    g_signal_connect(janela, "property-notify-event", G_CALLBACK(aoMudarPropriedade), this);
    g_signal_connect(area, "realize", G_CALLBACK(aoRealizar), this);
    g_signal_connect(area, "draw", G_CALLBACK(aoDesenhar), this);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(aoMover), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(aoBotao), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(aoBotao), this);
    g_signal_connect(area, "scroll-event", G_CALLBACK(aoRolar), this);
    g_signal_connect(janela, "scroll-event", G_CALLBACK(aoRolar), this);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(aoCruzar), this);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(aoCruzar), this);

    gtk_widget_show_all(janela);
  }

  JanelaNativa* nativa() override { return janela_ ? janelaNativa(GTK_WINDOW(janela_)) : nullptr; }

  double escala() const override { return escalaDe(janela_); }

  // What is posted runs only while the window is there, so it may reach this object.
  void pedirRepintura() override {
    if (repinturaPendente_.exchange(true)) return;
    postarGtk(vivos_, [this] {
      // Cleared before the paint is queued: a frame stored after this asks again.
      repinturaPendente_ = false;
      if (area_) gtk_widget_queue_draw(area_);
    });
  }

  void definirTitulo(const std::string& titulo) override {
    postarGtk(vivos_, [this, titulo] {
      if (janela_) gtk_window_set_title(GTK_WINDOW(janela_), titulo.c_str());
    });
  }

  void rodar() override {
    if (!janela_) return;
    g_main_loop_run(laco_);
    // The window's destruction may still sit in the connection's buffer: sent now, it goes from
    // the screen whatever the caller does next.
    gdk_display_flush(gdk_display_get_default());
  }

 private:
  void esquecer() {
    vivos_->aberta = false;
    janela_ = area_ = nullptr;
  }

  // Closed, by its close box or by a shortcut the desktop kept for itself (Alt+F4 where the
  // keyboard could not be taken): the keys and buttons still held go up on the remote computer,
  // whose releases would otherwise never come.
  static void aoDestruir(GtkWidget*, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    eu->soltarTeclado();
    eu->soltarPresas();
    eu->esquecer();
    g_main_loop_quit(eu->laco_);
  }

  // The outer size counts the window manager's frame and GTK's own title bar, known only once the
  // window is shown. A Wayland compositor that draws the frame does not say how large it is: there
  // the client area keeps the size asked.
  static gboolean aoMapear(GtkWidget* w, GdkEvent*, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    if (eu->ajustado_) return FALSE;
    eu->ajustado_ = true;
    // The frame is measured in device pixels, then the client area is set in GTK's units: a whole
    // number of them, so under a scale the outer size may miss by less than one unit.
    const int f = fatorDe(w);
    auto [bordaL, bordaA] = moldura(gtk_widget_get_window(w), f);
    bordaA += barraDoGtk(w, eu->area_) * f;
    if ((bordaL > 0 || bordaA > 0) && eu->largura_ > bordaL && eu->altura_ > bordaA)
      gtk_window_resize(GTK_WINDOW(w), emUnidades(eu->largura_ - bordaL, f), emUnidades(eu->altura_ - bordaA, f));
    return FALSE;
  }

  // Width and height the window manager's frame adds, in device pixels: what it says it adds where
  // it says so (GTK's own figure is rounded to its units), else GTK's figure.
  static std::pair<int, int> moldura(GdkWindow* janela, int f) {
    GdkAtom tipo = nullptr;
    gint formato = 0, tamanho = 0;
    guchar* dados = nullptr;
    if (gdk_property_get(janela, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                         gdk_atom_intern_static_string("CARDINAL"), 0, 16, FALSE, &tipo, &formato, &tamanho, &dados)) {
      std::unique_ptr<guchar, decltype(&g_free)> dono(dados, g_free);
      // 32-bit items come as longs, as Xlib gives them.
      if (formato == 32 && tamanho >= static_cast<gint>(4 * sizeof(long))) {
        const auto* b = reinterpret_cast<const long*>(dados);
        return {static_cast<int>(b[0] + b[1]), static_cast<int>(b[2] + b[3])};
      }
    }
    GdkRectangle fora{};
    gdk_window_get_frame_extents(janela, &fora);
    return {(fora.width - gdk_window_get_width(janela)) * f, (fora.height - gdk_window_get_height(janela)) * f};
  }

  // The height of the title bar GTK draws itself (client-side decorations, as on GNOME's
  // Wayland session), in GTK's units; 0 when the window manager or compositor draws it.
  static int barraDoGtk(GtkWidget* janela, GtkWidget* area) {
    if (!gtk_style_context_has_class(gtk_widget_get_style_context(janela), "csd")) return 0;
    struct Busca {
      GtkWidget* area;
      int altura = 0;
    } b{area};
    // The title bar is the window's internal child, beside the drawing area.
    gtk_container_forall(
        GTK_CONTAINER(janela),
        [](GtkWidget* filho, gpointer dados) {
          auto* b = static_cast<Busca*>(dados);
          if (filho != b->area && gtk_widget_get_visible(filho) &&
              gtk_style_context_has_class(gtk_widget_get_style_context(filho), GTK_STYLE_CLASS_TITLEBAR))
            b->altura = gtk_widget_get_allocated_height(filho);
        },
        &b);
    return b.altura;
  }

  static void aoRealizar(GtkWidget* area, gpointer) {
    GdkCursor* seta = gdk_cursor_new_for_display(gtk_widget_get_display(area), GDK_LEFT_PTR);
    gdk_window_set_cursor(gtk_widget_get_window(area), seta);
    if (seta) g_object_unref(seta);
  }

  // Each new picture is handed to the display once, into a surface the display keeps (a pixmap on
  // the X server) and that is the only work done under the picture's lock; every paint then
  // scales from that surface on the display's side. While the X server has not yet taken the
  // last upload, no other is made: pictures that come meanwhile replace one another in the
  // frame, and only the newest is sent once it has caught up, so that nothing piles up in memory
  // whatever the display does.
  static gboolean aoDesenhar(GtkWidget* area, cairo_t* cr, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    // Painted in device pixels: the picture is stretched once, to the pixels the screen shows.
    const int f = fatorDe(area);
    const int cl = gtk_widget_get_allocated_width(area) * f, ca = gtk_widget_get_allocated_height(area) * f;
    if (cl <= 0 || ca <= 0 || !eu->eventos_.comQuadro) return TRUE;
    if (std::pair{cl, ca} != eu->areaInformada_ && eu->eventos_.area) {
      eu->areaInformada_ = {cl, ca};
      eu->eventos_.area(cl, ca);
    }
    const bool livre = eu->servidorEmDia();
    eu->eventos_.comQuadro([&](const std::uint8_t* bgra, int largura, int altura, std::uint64_t versao) {
      if (eu->naTela_ && versao == eu->versaoNaTela_) return;
      if (!livre) {
        eu->envioAdiado_ = true;  // sent when the server has caught up
        return;
      }
      if (eu->enviar(area, bgra, largura, altura)) eu->versaoNaTela_ = versao;
    });
    if (!eu->naTela_) return TRUE;
    cairo_save(cr);
    cairo_scale(cr, 1.0 / f, 1.0 / f);
    cairo_scale(cr, static_cast<double>(cl) / eu->naTelaLargura_, static_cast<double>(ca) / eu->naTelaAltura_);
    cairo_set_source_surface(cr, eu->naTela_.get(), 0, 0);
    cairo_pattern_t* padrao = cairo_get_source(cr);
    // Pictures come decoded at most about twice the area's size, where bilinear sampling still
    // lets every source pixel count; the display does it cheaply.
    cairo_pattern_set_filter(padrao, CAIRO_FILTER_BILINEAR);
    // Without it the filter fades the outer pixels into black at the edges.
    cairo_pattern_set_extend(padrao, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, eu->naTelaLargura_, eu->naTelaAltura_);
    cairo_fill(cr);
    cairo_restore(cr);
    return TRUE;
  }

  // The picture into the display's surface, made anew when the size changes. False when the
  // display gave no surface.
  bool enviar(GtkWidget* area, const std::uint8_t* bgra, int largura, int altura) {
    if (!naTela_ || naTelaLargura_ != largura || naTelaAltura_ != altura) {
      naTela_.reset();
      // Asked in GTK's units and taken back to device pixels: the picture is kept pixel for pixel
      // (under a scale a row or column more than the picture's is left to the edge's copies).
      const int f = fatorDe(area);
      cairo_surface_t* s = gdk_window_create_similar_surface(gtk_widget_get_window(area), CAIRO_CONTENT_COLOR,
                                                             (largura + f - 1) / f, (altura + f - 1) / f);
      if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
      }
      cairo_surface_set_device_scale(s, 1, 1);
      naTela_.reset(s);
      naTelaLargura_ = largura;
      naTelaAltura_ = altura;
    }
    // Blue, green, red, alpha in memory is Cairo's native 32-bit pixel on little-endian machines;
    // RGB24 ignores the alpha byte, which is opaque anyway.
    std::unique_ptr<cairo_surface_t, Superficie> origem(cairo_image_surface_create_for_data(
        const_cast<std::uint8_t*>(bgra), CAIRO_FORMAT_RGB24, largura, altura, largura * 4));
    if (cairo_surface_status(origem.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_t* c = cairo_create(naTela_.get());
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, origem.get(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(naTela_.get());
    marcarEnvio();
    return true;
  }

  // After an upload: a change to a property of our own, whose notice comes back once the X
  // server has handled everything before it.
  void marcarEnvio() {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* d = janela_ ? gtk_widget_get_display(janela_) : nullptr;
    if (!d || !GDK_IS_X11_DISPLAY(d)) return;
    Display* x = gdk_x11_display_get_xdisplay(d);
    gdk_property_change(gtk_widget_get_window(janela_), gdk_atom_intern_static_string(marcoDoServidor),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_APPEND, nullptr, 0);
    marco_ = NextRequest(x) - 1;
#endif
  }

  // Whether the X server has handled the last upload (always, on other displays, whose frame
  // clock waits for the compositor).
  bool servidorEmDia() const {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* d = janela_ ? gtk_widget_get_display(janela_) : nullptr;
    if (marco_ == 0 || !d || !GDK_IS_X11_DISPLAY(d)) return true;
    // Request numbers wrap around: the difference tells which is ahead.
    return static_cast<long>(LastKnownRequestProcessed(gdk_x11_display_get_xdisplay(d)) - marco_) >= 0;
#else
    return true;
#endif
  }

  static gboolean aoMudarPropriedade(GtkWidget*, GdkEventProperty* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    if (ev->atom != gdk_atom_intern_static_string(marcoDoServidor)) return FALSE;
    if (eu->envioAdiado_ && eu->area_) {
      eu->envioAdiado_ = false;
      gtk_widget_queue_draw(eu->area_);
    }
    return TRUE;
  }

  // Where the pointer is, in the area's device pixels: GTK's units would keep only every
  // scale-th position.
  struct Ponto {
    int x = 0, y = 0, largura = 0, altura = 0;
  };
  static Ponto ponto(GtkWidget* area, double x, double y) {
    const int f = fatorDe(area);
    return {emDispositivo(x, f), emDispositivo(y, f), gtk_widget_get_allocated_width(area) * f,
            gtk_widget_get_allocated_height(area) * f};
  }

  static gboolean aoMover(GtkWidget* area, GdkEventMotion* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    eu->ultimo_ = ponto(area, ev->x, ev->y);
    const Ponto& p = eu->ultimo_;
    if (eu->eventos_.mover) eu->eventos_.mover(p.x, p.y, p.largura, p.altura);
    return TRUE;
  }

  // A release outside the window still arrives, through the implicit grab of the press, and is
  // sent: the remote button is never left held.
  static gboolean aoBotao(GtkWidget* area, GdkEventButton* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    // The extra events GTK adds for double and triple clicks are not buttons of their own.
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE;
    BotaoSessao b{};
    if (!botaoDe(ev->button, b)) return TRUE;
    eu->ultimo_ = ponto(area, ev->x, ev->y);
    const bool desce = ev->type == GDK_BUTTON_PRESS;
    if (!eu->presas_.botao(b, desce)) return TRUE;
    const Ponto& p = eu->ultimo_;
    if (eu->eventos_.botao) eu->eventos_.botao(b, desce, p.x, p.y, p.largura, p.altura);
    return TRUE;
  }

  static gboolean aoRolar(GtkWidget*, GdkEventScroll* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    // A touchpad's share of a notch goes as a fine wheel gives it on Windows.
    const int delta = eu->roda_.delta(*ev);
    if (delta != 0 && eu->eventos_.roda) eu->eventos_.roda(delta);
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
    const bool desce = ev->type == GDK_KEY_PRESS;
    const auto teclas = teclasDoEvento(ev->hardware_keycode, base, ev->keyval);
    eu->presas_.tecla(ev->hardware_keycode, teclas, desce);
    if (eu->eventos_.tecla)
      for (const auto& t : teclas) eu->eventos_.tecla(t, desce);
    return TRUE;
  }

  // The keyboard is taken while the window has the focus and the pointer is over it, so that the
  // window manager's own shortcuts (Alt+F4, Alt+Tab, the Windows key's) reach the remote computer
  // instead of acting here. With the pointer elsewhere they are the desktop's again: Alt+Tab then
  // switches away without the mouse. The pointer itself is never taken: the close box and the
  // other windows are a move away.
  static gboolean aoGanharFoco(GtkWidget*, GdkEventFocus*, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    eu->focada_ = true;
    eu->agarrar();
    return FALSE;
  }

  // Crossings made by grabs are not the pointer moving.
  static gboolean aoCruzar(GtkWidget*, GdkEventCrossing* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    if (ev->mode == GDK_CROSSING_GRAB || ev->mode == GDK_CROSSING_UNGRAB) return FALSE;
    eu->ponteiroDentro_ = ev->type == GDK_ENTER_NOTIFY;
    if (eu->ponteiroDentro_) {
      eu->agarrar();
    } else if (eu->agarrado_) {
      // The focus stays, and with it the keys' own releases; those held now go up on the remote
      // side at once, as they would if the focus went, since a shortcut may now take it.
      eu->soltarTeclado();
      eu->soltarTeclasPresas();
    }
    return FALSE;
  }

  void agarrar() {
    if (agarrado_ || !focada_ || !ponteiroDentro_ || !janela_ || !gtk_widget_get_realized(janela_)) return;
    GdkSeat* assento = gdk_display_get_default_seat(gtk_widget_get_display(janela_));
    agarrado_ = gdk_seat_grab(assento, gtk_widget_get_window(janela_), GDK_SEAT_CAPABILITY_KEYBOARD, FALSE, nullptr,
                              nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS;
    if (agarrado_ && vigia_ == 0 && vigiaSabe()) vigia_ = g_timeout_add(intervaloVigia, vigiarFoco, this);
  }

  // While the keyboard is ours, X tells of the focus going to another window only as a change
  // "while grabbed", which GDK keeps to itself: no focus-out comes. The window manager's record
  // of the active window says it instead.
  // Only an X window manager that keeps that record tells anything; a Wayland compositor sends
  // the focus's changes as they are, and the watch is not started there.
  bool vigiaSabe() const {
#ifdef GDK_WINDOWING_X11
    GdkScreen* tela = gtk_widget_get_screen(janela_);
    return GDK_IS_X11_SCREEN(tela) &&
           gdk_x11_screen_supports_net_wm_hint(tela, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
#else
    return false;
#endif
  }
  static constexpr guint intervaloVigia = 100;  // ms
  // No active window counts as another one: under XWayland it is what the record says while a
  // Wayland window has the focus, and which window has it cannot be told.
  static gboolean vigiarFoco(gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    if (!eu->janela_) return G_SOURCE_CONTINUE;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkWindow* ativa = gdk_screen_get_active_window(gtk_widget_get_screen(eu->janela_));
    G_GNUC_END_IGNORE_DEPRECATIONS
    const bool nossa = ativa && ativa == gtk_widget_get_window(eu->janela_);
    if (ativa) g_object_unref(ativa);
    if (nossa) return G_SOURCE_CONTINUE;
    eu->vigia_ = 0;  // soltarTeclado must not remove the source being run
    eu->focada_ = false;
    eu->soltarTeclado();
    eu->soltarPresas();
    return G_SOURCE_REMOVE;
  }

  static gboolean aoPerderFoco(GtkWidget*, GdkEventFocus*, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    eu->focada_ = false;
    eu->soltarTeclado();
    eu->soltarPresas();
    return FALSE;
  }

  // Another program took the keyboard: ours is gone, and so is the focus in effect.
  static gboolean aoPerderAgarre(GtkWidget*, GdkEventGrabBroken* ev, gpointer dados) {
    auto* eu = static_cast<JanelaGtk*>(dados);
    if (!ev->implicit && eu->agarrado_) {
      eu->agarrado_ = false;
      eu->soltarPresas();
    }
    return FALSE;
  }

  void soltarTeclado() {
    if (vigia_ != 0) g_source_remove(std::exchange(vigia_, 0));
    if (!agarrado_) return;
    agarrado_ = false;
    if (janela_) gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(janela_)));
  }

  void soltarTeclasPresas() {
    if (!eventos_.tecla) return;
    for (const auto& s : presas_.soltarTeclas()) eventos_.tecla(s.tecla, false);
  }

  void soltarPresas() {
    for (const auto& s : presas_.soltarTodas()) {
      if (s.ehTecla && eventos_.tecla) eventos_.tecla(s.tecla, false);
      if (!s.ehTecla && eventos_.botao)
        eventos_.botao(s.botao, false, ultimo_.x, ultimo_.y, ultimo_.largura, ultimo_.altura);
    }
  }

  EventosSessao eventos_;
  int largura_;
  int altura_;
  std::shared_ptr<Vivos> vivos_;
  GtkWidget* janela_ = nullptr;  // null once destroyed; GTK thread only
  GtkWidget* area_ = nullptr;
  std::atomic<bool> repinturaPendente_{false};
  GMainLoop* laco_ = nullptr;
  RodaGtk roda_;
  Pressionadas presas_;
  Ponto ultimo_;  // the pointer's last position seen, for releases made up when the focus goes
  bool agarrado_ = false;
  bool focada_ = false;          // as GTK last said, or until the focus watch saw another window active
  bool ponteiroDentro_ = false;  // over the client area
  guint vigia_ = 0;              // the focus watch while the keyboard is ours
  bool ajustado_ = false;
  // The picture as the display holds it, and which one it is.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> naTela_{nullptr, cairo_surface_destroy};
  int naTelaLargura_ = 0, naTelaAltura_ = 0;
  std::uint64_t versaoNaTela_ = 0;
  unsigned long marco_ = 0;                    // the X request that marks the last upload; 0 before the first
  bool envioAdiado_ = false;                   // a newer picture waits for the X server to catch up
  std::pair<int, int> areaInformada_{-1, -1};  // the client size last told through eventos_.area
};

}  // namespace

base::Resultado<std::unique_ptr<JanelaSessao>> JanelaSessao::abrir(const std::string& titulo, int largura, int altura,
                                                                   EventosSessao eventos) {
  if (auto r = iniciarGtk(); !r) return base::falha(r.error());
  auto j = std::make_unique<JanelaGtk>(largura, altura, std::move(eventos));
  j->criar(titulo);
  return std::unique_ptr<JanelaSessao>(std::move(j));
}

}  // namespace plataforma

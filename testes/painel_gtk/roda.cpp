// The wheel of both GTK windows (the panel's and the session's), event by event as GDK gives them on
// X and on Wayland: a notch counts once, fine scrolling counts where there are no notches. The
// events are made here, with the devices of a display of GTK's own.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "comum/janelas_gtk.hpp"
#include "plataforma/gtk/roda_gtk.hpp"

namespace {

struct Evento {
  int dispositivo;  // 0: a mouse; 1: another device (a touchpad); -1: none given
  GdkScrollDirection direcao;
  double dx = 0, dy = 0;  // smooth scrolling, positive toward the user
};

TEST(RodaGtk, UmEntalheContaUmaVezEORolarFinoSoSemEntalhes) {
  if (auto porque = testes::abrirGtkNumXvfb(); !porque.empty()) GTEST_SKIP() << porque << ": roda do GTK não testada";
  GdkSeat* assento = gdk_display_get_default_seat(gdk_display_get_default());
  // Two devices GDK knows, standing for a mouse and a touchpad: what counts is that they differ.
  GdkDevice* dispositivos[] = {gdk_seat_get_pointer(assento), gdk_seat_get_keyboard(assento)};
  ASSERT_TRUE(dispositivos[0] && dispositivos[1]);

  struct Caso {
    const char* nome;
    std::vector<Evento> eventos;
    std::vector<int> deltas;  // what each event sends
  };
  const Caso casos[] = {
      // Wayland: each notch as a step and as fine scrolling of the compositor's size.
      {"wayland, entalhes de 1,5",
       {{0, GDK_SCROLL_UP}, {0, GDK_SCROLL_SMOOTH, 0, -1.5}, {0, GDK_SCROLL_DOWN}, {0, GDK_SCROLL_SMOOTH, 0, 1.5}},
       {120, 0, -120, 0}},
      {"wayland, entalhes de 1", {{0, GDK_SCROLL_DOWN}, {0, GDK_SCROLL_SMOOTH, 0, 1}}, {-120, 0}},
      // X: a wheel as fine scrolling of exactly one notch, no steps.
      {"x, rolar fino de um entalhe", {{0, GDK_SCROLL_SMOOTH, 0, 1}, {0, GDK_SCROLL_SMOOTH, 0, -1}}, {-120, 120}},
      {"só passos", {{0, GDK_SCROLL_UP}, {0, GDK_SCROLL_UP}}, {120, 120}},
      // A touchpad beside a mouse that has notches keeps its fine scrolling, in shares of a notch.
      {"touchpad depois do mouse",
       {{0, GDK_SCROLL_UP},
        {0, GDK_SCROLL_SMOOTH, 0, -1.5},
        {1, GDK_SCROLL_SMOOTH, 0, 0.25},
        {1, GDK_SCROLL_SMOOTH, 0, 0.25}},
       {120, 0, -30, -30}},
      {"touchpad, paragem", {{1, GDK_SCROLL_SMOOTH, 0, 0.5}, {1, GDK_SCROLL_SMOOTH, 0, 0}}, {-60, 0}},
      {"sem dispositivo", {{-1, GDK_SCROLL_SMOOTH, 0, 1}}, {-120}},
      // Sideways: neither window scrolls that way.
      {"para os lados", {{0, GDK_SCROLL_LEFT}, {0, GDK_SCROLL_RIGHT}, {1, GDK_SCROLL_SMOOTH, 2, 0}}, {0, 0, 0}},
  };
  for (const auto& c : casos) {
    plataforma::RodaGtk roda;
    std::vector<int> obtidos;
    for (const auto& e : c.eventos) {
      std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> ev(gdk_event_new(GDK_SCROLL), gdk_event_free);
      ev->scroll.direction = e.direcao;
      ev->scroll.delta_x = e.dx;
      ev->scroll.delta_y = e.dy;
      if (e.dispositivo >= 0) {
        gdk_event_set_device(ev.get(), dispositivos[e.dispositivo]);
        gdk_event_set_source_device(ev.get(), dispositivos[e.dispositivo]);
      }
      obtidos.push_back(roda.delta(ev->scroll));
    }
    EXPECT_EQ(obtidos, c.deltas) << c.nome;
  }
}

}  // namespace

// The GTK side of a paint pass, a drawing area's "draw" handler painting through pintarDuplo, and of
// the brand, the icons GTK windows are given. On an X server of its own; skipped without Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "comum/janelas_gtk.hpp"
#include "plataforma/gtk/desenho_gtk.hpp"
#include "plataforma/gtk/marca_gtk.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/logo.hpp"

namespace {

using namespace visualizador;

struct Registro {
  int passadas = 0;
  int w = 0, h = 0;
};

gboolean aoDesenhar(GtkWidget* area, cairo_t* cr, gpointer dados) {
  auto* r = static_cast<Registro*>(dados);
  plataforma::AreaPinturaGtk destino(area, cr);
  pintarDuplo(destino, [r](contexto& dc, int w, int h) {
    ++r->passadas;
    r->w = w;
    r->h = h;
    preencher(dc, 0, 0, w, h, corNoite);
    desenho g = novoDesenho(dc);
    g.retangulo(10, 10, 20, 10, 0, corCiano);
  });
  return TRUE;
}

TEST(DesenhoGtk, AreaDeDesenhoPintaInteiraPelaPassadaDupla) {
  if (auto porque = testes::abrirGtkNumXvfb(); !porque.empty())
    GTEST_SKIP() << porque << ": pintura numa janela GTK não testada";
  Registro r;
  GtkWidget* janela = gtk_offscreen_window_new();
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 64, 40);
  gtk_container_add(GTK_CONTAINER(janela), area);
  g_signal_connect(area, "draw", G_CALLBACK(aoDesenhar), &r);
  gtk_widget_show_all(janela);
  while (gtk_events_pending()) gtk_main_iteration();

  // Draw the area onto a surface of our own, as GTK does onto the window's.
  const int fator = gtk_widget_get_scale_factor(area);
  cairo_surface_t* tela = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64 * fator, 40 * fator);
  cairo_surface_set_device_scale(tela, fator, fator);
  cairo_t* cr = cairo_create(tela);
  const int antes = r.passadas;
  gtk_widget_draw(area, cr);
  cairo_destroy(cr);
  cairo_surface_flush(tela);

  EXPECT_EQ(r.passadas, antes + 1);
  EXPECT_EQ(r.w, 64 * fator);
  EXPECT_EQ(r.h, 40 * fator);
  const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(tela));
  const int passo = cairo_image_surface_get_stride(tela) / 4;
  EXPECT_EQ(px[0], pincelGdip(corNoite));
  EXPECT_EQ(px[(40 * fator - 1) * passo + 64 * fator - 1], pincelGdip(corNoite));  // the whole area
  EXPECT_EQ(px[15 * fator * passo + 20 * fator], pincelGdip(corCiano));
  cairo_surface_destroy(tela);
  gtk_widget_destroy(janela);
}

// On an X server of its own: without Xvfb GTK cannot make windows, and the part is skipped.
TEST(AplicarMarca, DuasJanelasRecebemIconesDaMesmaDecodificacao) {
  if (auto porque = testes::abrirGtkNumXvfb(); !porque.empty())
    GTEST_SKIP() << porque << ": ícones de janela GTK não testados";
  struct Caso {
    double escala;
    int grande, pequeno;
  };
  for (const Caso& c : {Caso{1, 32, 16}, Caso{1.5, 48, 24}}) {
    GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    aplicarMarca(plataforma::janelaNativa(GTK_WINDOW(janela)), c.escala);
    GList* lista = gtk_window_get_icon_list(GTK_WINDOW(janela));
    ASSERT_EQ(g_list_length(lista), 2u);
    auto* g = GDK_PIXBUF(g_list_nth_data(lista, 0));
    auto* p = GDK_PIXBUF(g_list_nth_data(lista, 1));
    EXPECT_EQ(gdk_pixbuf_get_width(g), c.grande);
    EXPECT_EQ(gdk_pixbuf_get_height(g), c.grande);
    EXPECT_EQ(gdk_pixbuf_get_width(p), c.pequeno);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(g));
    // Straight RGBA for GTK: the corner is transparent, the square is opaque corAzul.
    const guchar* px = gdk_pixbuf_get_pixels(g);
    const int passo = gdk_pixbuf_get_rowstride(g);
    EXPECT_EQ(px[3], 0);
    const guchar* azul = px + (c.grande / 2) * passo + (c.grande * 3 / 16) * 4;
    EXPECT_EQ(azul[3], 255);
    EXPECT_NEAR(azul[0], 0x00, 24);
    EXPECT_NEAR(azul[1], 0x4F, 24);
    EXPECT_NEAR(azul[2], 0x80, 24);
    g_list_free(lista);
    gtk_widget_destroy(janela);
  }
  EXPECT_EQ(decodificacoesDoLogo(), 1);
}

}  // namespace

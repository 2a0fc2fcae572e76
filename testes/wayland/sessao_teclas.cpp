// The session window's keys and identity on a Wayland desktop: what the compositor keeps for
// itself under XWayland, a virtual keyboard's own key map, and the application id by which the
// desktop finds the program's entry and icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plataforma/gtk/iniciar_gtk.hpp"
#include "sessao_sway.hpp"

namespace {

using testes::indisponivel;
using testes::SessaoSway;
using testes::Tecla;
constexpr int desce = protocolo::TeclaPressionada;

// Under XWayland the compositor keeps its shortcuts: Alt+F4 closes the window, which never sees F4
// nor Alt's release (the user still holds Alt as it goes). Alt goes up on the remote computer all
// the same, as the window goes.
TEST(SessaoSway, AltF4DoCompositorSobXwaylandNaoDeixaTeclaPresa) {
  if (auto porque = indisponivel(true); !porque.empty()) GTEST_SKIP() << porque;
  SessaoSway s("x11", {.xwayland = true, .configExtra = {"bindsym Mod1+F4 kill"}});
  ASSERT_TRUE(s.janela) << "a janela não apareceu:\n" << s.porque();
  EXPECT_EQ(s.janela->no.value("shell", ""), "xwayland");
  // The X class and instance the desktop entry names.
  const auto propriedades = s.janela->no.value("window_properties", nlohmann::json::object());
  EXPECT_EQ(propriedades.value("class", ""), plataforma::classeJanelas);
  EXPECT_EQ(propriedades.value("instance", ""), plataforma::idAplicativo);
  const std::size_t base = s.focar();
  ASSERT_GT(base, 0u) << "as teclas não chegaram ao agente:\n" << s.porque();

  ASSERT_TRUE(s.sway.teclar({"desce:Alt_L", "tecla:F4", "pausa:2000", "sobe:Alt_L"}));
  EXPECT_EQ(s.v.esperar(30s), 0) << "a janela não fechou com Alt+F4:\n" << s.porque();
  EXPECT_EQ(s.teclasDepois(base, 2), (std::vector<Tecla>{{0x12, desce}, {0x12, 0}})) << s.porque();
}

// A virtual keyboard with a key map of its own (wtype's) puts "/" on a key code of its choosing:
// the key is a US keyboard's "/", not the Brazilian key beside the right Shift, which has the
// same symbol.
TEST(SessaoSway, BarraDeUmTecladoVirtualComMapaProprioEADoUS) {
  if (auto porque = indisponivel(false, {"wtype"}); !porque.empty()) GTEST_SKIP() << porque;
  SessaoSway s("wayland", {});
  ASSERT_TRUE(s.janela) << "a janela não apareceu:\n" << s.porque();
  const std::size_t base = s.focar();
  ASSERT_GT(base, 0u) << "as teclas não chegaram ao agente:\n" << s.porque();
  ASSERT_EQ(s.sway.rodar("wtype", {"/"}).status, 0);
  EXPECT_EQ(s.teclasDepois(base, 2), (std::vector<Tecla>{{0xBF, desce}, {0xBF, 0}})) << s.porque();
}

// The desktop finds a window's entry, and with it the icon docks and switchers show, by the
// window's application id: the panel's and the session window's are the program's.
TEST(SessaoSway, PainelEJanelaDaSessaoTemOIdDoAplicativo) {
  if (auto porque = indisponivel(false); !porque.empty()) GTEST_SKIP() << porque;
  SessaoSway s("wayland", {});
  ASSERT_TRUE(s.janela) << "a janela não apareceu:\n" << s.porque();
  const std::string logPainel = s.sway.pasta() / "painel.log";
  testes::Processo painel = s.sway.iniciar(BINARIO_VISUALIZADOR, {}, {{"GDK_BACKEND", "wayland"}}, logPainel);
  auto p = s.sway.esperarJanela("^Tavel Quimora - Veltrano$");
  ASSERT_TRUE(p) << "o painel não abriu:\n" << testes::lerArquivo(logPainel);
  EXPECT_EQ(s.janela->no.value("app_id", ""), plataforma::idAplicativo);
  EXPECT_EQ(p->no.value("app_id", ""), plataforma::idAplicativo);
}

}  // namespace

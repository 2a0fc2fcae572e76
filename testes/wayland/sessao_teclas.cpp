// The session window's keys and identity on a Wayland desktop: what the compositor keeps for
// itself under XWayland, a virtual keyboard's own key map, and the application id by which the
// desktop finds the program's entry and icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comum/wayland.hpp"
#include "plataforma/gtk/iniciar_gtk.hpp"
#include "protocolo/mensagens.hpp"

namespace {

using namespace std::chrono_literals;

// (vk, flags) of a key the agent received.
using Tecla = std::pair<int, int>;
constexpr int desce = protocolo::TeclaPressionada;

// A session of this build's viewer with an agent of its own, on a desktop of its own.
struct SessaoSway {
  SessaoSway(const std::string& backend, testes::Sway::Opcoes opcoes)
      : sway(std::move(opcoes)), ag(srv.endereco(), {"-largura", "640", "-altura", "400", "-qps", "2"}) {
    v = sway.iniciar(BINARIO_VISUALIZADOR, {"-servidor", srv.endereco(), "-id", ag.id(), "-sem-direto"},
                     {{"GDK_BACKEND", backend}, {"TAVELQUIMORA_SENHA", ag.senha()}}, log());
    janela = sway.esperarJanela("\\(pelo servidor\\)$");
  }
  std::string log() const { return sway.pasta() / "visualizador.log"; }
  std::string porque() const { return testes::lerArquivo(log()) + testes::lerArquivo(sway.log()); }

  // The keys the agent received after its first `desde` events.
  std::vector<Tecla> teclas(std::size_t desde = 0) const {
    std::vector<Tecla> t;
    std::size_t i = 0;
    for (const auto& j : ag.entradas())
      if (i++ >= desde && j.value("tipo", "") == "tecla") t.emplace_back(j.value("vk", -1), j.value("flags", -1));
    return t;
  }
  // The pointer over the window, which has the focus, until its keys reach the agent (Shift,
  // pressed and released); the number of events the agent had by then, or 0 if none came.
  std::size_t focar() const {
    const auto c = sway.atual(*janela).value_or(*janela).cliente();
    sway.moverPonteiro(c.x + c.largura / 2, c.y + c.altura / 2);
    const bool chegou = testes::repetirAte([&] { sway.teclar({"tecla:Shift_L"}); },
                                           [&] {
                                             auto t = teclas();
                                             return !t.empty() && t.back() == Tecla{0x10, 0};
                                           },
                                           60s, 1s);
    return chegou ? ag.entradas().size() : 0;
  }
  // The keys after `desde`, once there are n (or the wait is over).
  std::vector<Tecla> teclasDepois(std::size_t desde, std::size_t n) const {
    std::vector<Tecla> t;
    testes::esperarAte([&] { return (t = teclas(desde)).size() >= n; });
    return t;
  }

  testes::Sway sway;
  testes::ServidorTeste srv;
  testes::AgenteTeste ag;
  testes::Processo v;
  std::optional<testes::JanelaWayland> janela;
};

std::string indisponivel(bool xwayland, const std::vector<std::string>& programas = {}) {
  if (auto porque = testes::Sway::indisponivel(xwayland); !porque.empty()) return porque;
  if (auto f = testes::faltamProgramas(programas); !f.empty()) return "faltam " + f;
  if (!std::filesystem::exists(BINARIO_SERVIDOR) || !std::filesystem::exists(BINARIO_AGENTE))
    return "servidor ou agente não compilados";
  return "";
}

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

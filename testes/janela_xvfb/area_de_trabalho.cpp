// The session window on a desktop like a user's: a window manager with its own shortcuts (openbox),
// other windows to lose the focus to, a high-DPI scale, a Brazilian keyboard. The executable runs
// against our servidor and agente; the agent's input log says what reached the remote computer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <thread>
#include <tuple>
#include <vector>

#include "comum/xvfb.hpp"
#include "protocolo/mensagens.hpp"

namespace {

using namespace std::chrono_literals;

// ("tecla", vk, flags) or ("mouse", x, y, acao): the agent's log line of one event.
using Evento = std::tuple<std::string, int, int, int>;

Evento tecla(int vk, int flags) { return {"tecla", vk, flags, 0}; }
constexpr int desce = protocolo::TeclaPressionada, estendida = protocolo::TeclaEstendida;

std::string texto(const std::vector<Evento>& v) {
  std::string s;
  for (const auto& [t, a, b, c] : v)
    s += t + "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ") ";
  return s;
}

class Mesa : public ::testing::Test {
 protected:
  void abrir(const std::map<std::string, std::string>& ambienteExtra = {}) {
    if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "xprop", "openbox", "xmessage"}); !f.empty())
      GTEST_SKIP() << "faltam " << f << ": a janela não foi vista numa área de trabalho";
    if (!std::filesystem::exists(BINARIO_SERVIDOR) || !std::filesystem::exists(BINARIO_AGENTE))
      GTEST_SKIP() << "servidor ou agente não compilados";
    x.emplace(1920, 1080, true);
    srv.emplace();
    ag.emplace(srv->endereco(), std::vector<std::string>{"-largura", "640", "-altura", "400", "-qps", "5"});
    auto amb = testes::ambienteDaJanela(*x, pasta, ag->senha());
    for (const auto& [k, v] : ambienteExtra) amb[k] = v;
    v = testes::Processo(BINARIO_VISUALIZADOR,
                         {"-servidor", srv->endereco(), "-id", ag->id(), "-nome", "mesa", "-sem-direto"}, amb, log());
    ASSERT_TRUE(
        testes::esperarAte([&] { return !(janela = procurar("^Tavel Quimora - mesa")).empty() || !v.vivo(); }, 60s));
    ASSERT_FALSE(janela.empty()) << "o programa saiu sem abrir a janela:\n" << testes::lerArquivo(log());
  }

  std::string log() const { return pasta / "visualizador.log"; }

  std::string procurar(const std::string& nome) const { return x->janelaVisivel(nome); }

  std::vector<Evento> eventos() const {
    std::vector<Evento> r;
    for (const auto& j : ag->entradas()) {
      if (j.value("tipo", "") == "mouse")
        r.emplace_back("mouse", j.value("x", -1), j.value("y", -1), j.value("acao", -1));
      else
        r.push_back(tecla(j.value("vk", -1), j.value("flags", -1)));
    }
    return r;
  }

  // Gives the window the focus, with the pointer over it as a user's hand would be, and waits until
  // its keys reach the agent (Shift, pressed and released); what the agent gets from then on is
  // counted from `base`.
  void focar() {
    x->rodar({"xdotool", "mousemove", "--window", janela, "50", "50"});
    x->rodar({"xdotool", "windowactivate", "--sync", janela});
    ASSERT_TRUE(testes::repetirAte(
        [&] {
          x->rodar({"xdotool", "key", "Shift_L"});
        },
        [&] {
          auto e = eventos();
          return !e.empty() && e.back() == tecla(0x10, 0);
        }))
        << "as teclas não chegaram ao agente\n"
        << testes::lerArquivo(log());
    base = eventos().size();
  }

  // What reached the agent since focar(), once there are at least n events (or the wait is over).
  std::vector<Evento> novos(std::size_t n) {
    testes::esperarAte([&] { return eventos().size() >= base + n; });
    auto e = eventos();
    return {e.begin() + static_cast<long>(std::min(base, e.size())), e.end()};
  }

  // Another window on the desktop to give the focus to (xmessage), in idOutra.
  void abrirOutra() {
    outra = testes::Processo("/usr/bin/env", {"DISPLAY=" + x->display(), "xmessage", "-name", "outra", "outra janela"},
                             {}, pasta / "xmessage.log");
    ASSERT_TRUE(testes::esperarAte([&] { return !(idOutra = procurar("^outra$")).empty(); })) << "o xmessage não abriu";
  }

  // What reached the agent since focar() once there are n events (or the wait is over), where a
  // held key's repeats count as its first press only.
  std::vector<Evento> novosSemRepeticoes(std::size_t n) {
    std::vector<Evento> e;
    testes::esperarAte([&] {
      e = novos(0);
      e.erase(std::unique(e.begin(), e.end()), e.end());
      return e.size() >= n;
    });
    return e;
  }

  std::vector<int> bordas() const { return x->bordas(janela); }
  std::vector<int> cliente() const { return x->cliente(janela); }
  void clicarFechar() const { ASSERT_TRUE(x->clicarFechar(janela)); }

  std::optional<testes::Xvfb> x;
  std::optional<testes::ServidorTeste> srv;
  std::optional<testes::AgenteTeste> ag;
  testes::PastaTemp pasta;
  testes::Processo v;
  testes::Processo outra;  // after v: stopped before it
  std::string janela;
  std::string idOutra;
  std::size_t base = 0;
};

TEST_F(Mesa, AtalhosDoGerenciadorChegamAoComputadorRemoto) {
  abrir();
  if (HasFatalFailure() || IsSkipped()) return;
  focar();
  if (HasFatalFailure()) return;

  // Each is openbox's by default: close the window, switch windows, open the file manager, a
  // screenshot. All go to the remote computer, presses and releases, and nothing happens here.
  x->rodar({"xdotool", "keydown", "Alt_L",   "key",     "F4",  "keyup", "Alt_L", "keydown", "Alt_L", "key",  "Tab",
            "keyup",   "Alt_L",   "keydown", "Super_L", "key", "e",     "keyup", "Super_L", "key",   "Print"});
  const std::vector<Evento> esperados = {
      tecla(0x12, desce),
      tecla(0x73, desce),
      tecla(0x73, 0),
      tecla(0x12, 0),
      tecla(0x12, desce),
      tecla(0x09, desce),
      tecla(0x09, 0),
      tecla(0x12, 0),
      tecla(0x5B, desce | estendida),
      tecla(0x45, desce),
      tecla(0x45, 0),
      tecla(0x5B, estendida),
      tecla(0x2C, desce | estendida),
      tecla(0x2C, estendida),
  };
  auto obtidos = novos(esperados.size());
  EXPECT_EQ(obtidos, esperados) << texto(obtidos);
  EXPECT_TRUE(v.vivo()) << "o programa saiu com Alt+F4";
  EXPECT_FALSE(procurar("^Tavel Quimora - mesa").empty()) << "a janela sumiu";

  // The close box still closes it, and the program ends well.
  clicarFechar();
  EXPECT_EQ(v.esperar(30s), 0) << testes::lerArquivo(log());
}

// The desktop's shortcuts are the remote computer's only while the pointer is over the window: with
// it elsewhere Alt+Tab switches windows here, so the keyboard alone can always leave the session.
TEST_F(Mesa, AltTabComOPonteiroForaTrocaDeJanela) {
  abrir();
  if (HasFatalFailure() || IsSkipped()) return;
  abrirOutra();
  if (HasFatalFailure()) return;
  focar();
  if (HasFatalFailure()) return;
  auto ativa = [&] {
    auto s = x->rodar({"xdotool", "getactivewindow"});
    return s.texto.substr(0, s.texto.find('\n'));
  };
  const std::string ativaAntes = ativa();

  // Inside: Alt+Tab goes to the remote computer, and the window keeps the focus.
  x->rodar({"xdotool", "keydown", "Alt_L", "key", "Tab", "keyup", "Alt_L"});
  const std::vector<Evento> dentro = {tecla(0x12, desce), tecla(0x09, desce), tecla(0x09, 0), tecla(0x12, 0)};
  auto obtidos = novos(dentro.size());
  EXPECT_EQ(obtidos, dentro) << texto(obtidos);
  EXPECT_EQ(ativa(), ativaAntes);

  // Outside, over the bare desktop: the window manager switches to the other window, and no Tab
  // reaches the remote computer. The window lets go of the keyboard as the pointer's leaving reaches
  // it, a moment after the move.
  base = eventos().size();
  x->rodar({"xdotool", "mousemove", "1910", "1070"});
  std::this_thread::sleep_for(500ms);
  x->rodar({"xdotool", "keydown", "Alt_L", "key", "Tab", "keyup", "Alt_L"});
  EXPECT_TRUE(testes::esperarAte([&] { return ativa() != ativaAntes; })) << "Alt+Tab não trocou de janela";
  obtidos = novos(0);
  EXPECT_EQ(std::count(obtidos.begin(), obtidos.end(), tecla(0x09, desce)), 0) << texto(obtidos);
  // Whatever went down there came up again.
  EXPECT_EQ(std::count(obtidos.begin(), obtidos.end(), tecla(0x12, desce)),
            std::count(obtidos.begin(), obtidos.end(), tecla(0x12, 0)))
      << texto(obtidos);
  v.parar();
}

TEST_F(Mesa, PerderOFocoSoltaOQueEstavaPressionado) {
  abrir();
  if (HasFatalFailure() || IsSkipped()) return;
  abrirOutra();
  if (HasFatalFailure()) return;
  focar();
  if (HasFatalFailure()) return;

  // Held in the window: the left button, Ctrl, then "a".
  auto c = cliente();
  ASSERT_EQ(c.size(), 4u);
  // Each waited for, so that the window sees them in this order.
  x->rodar({"xdotool", "mousemove", "--window", janela, "100", "100", "mousedown", "1"});
  ASSERT_EQ(novos(2).size(), 2u) << texto(novos(2));
  x->rodar({"xdotool", "keydown", "Control_L"});
  ASSERT_EQ(novos(3).size(), 3u) << texto(novos(3));
  x->rodar({"xdotool", "keydown", "a"});
  ASSERT_GE(novos(4).size(), 4u) << texto(novos(4));

  // Another window takes the focus; the releases of all three reach the agent, last pressed first.
  x->rodar({"xdotool", "windowactivate", idOutra});
  const auto obtidos = novosSemRepeticoes(7);
  ASSERT_FALSE(obtidos.empty());
  const int px = std::get<1>(obtidos[0]), py = std::get<2>(obtidos[0]);
  const std::vector<Evento> esperados = {
      {"mouse", px, py, protocolo::MouseMover},
      {"mouse", px, py, protocolo::MouseEsquerdoDesce},
      tecla(0x11, desce),
      tecla(0x41, desce),
      tecla(0x41, 0),
      tecla(0x11, 0),
      {"mouse", px, py, protocolo::MouseEsquerdoSobe},
  };
  EXPECT_EQ(obtidos, esperados) << texto(obtidos);

  // The real releases come later, elsewhere, and send nothing more.
  x->rodar({"xdotool", "keyup", "a", "keyup", "Control_L", "mouseup", "1"});
  x->rodar({"xdotool", "windowactivate", "--sync", janela});
  focar();
  if (HasFatalFailure()) return;
  const auto depois = eventos();
  EXPECT_EQ(std::count(depois.begin(), depois.end(), Evento{"mouse", px, py, protocolo::MouseEsquerdoSobe}), 1)
      << texto(depois);
  v.parar();
}

// Closed while a button and a key are held (by the desktop's own Alt+F4, by a close box pressed
// with a key down): their releases reach the agent before the session ends, last pressed first.
TEST_F(Mesa, FecharSoltaOQueEstavaPressionado) {
  if (!testes::faltamProgramas({"wmctrl"}).empty()) GTEST_SKIP() << "falta wmctrl: a janela não foi fechada";
  abrir();
  if (HasFatalFailure() || IsSkipped()) return;
  focar();
  if (HasFatalFailure()) return;

  x->rodar({"xdotool", "mousemove", "--window", janela, "100", "100", "mousedown", "1"});
  ASSERT_EQ(novos(2).size(), 2u) << texto(novos(2));
  x->rodar({"xdotool", "keydown", "a"});
  ASSERT_GE(novos(3).size(), 3u) << texto(novos(3));

  // The window manager closes it as its shortcut or close box would.
  x->rodar({"wmctrl", "-i", "-c", janela});
  EXPECT_EQ(v.esperar(60s), 0) << testes::lerArquivo(log());
  const auto obtidos = novosSemRepeticoes(5);
  ASSERT_FALSE(obtidos.empty());
  const int px = std::get<1>(obtidos[0]), py = std::get<2>(obtidos[0]);
  const std::vector<Evento> esperados = {
      {"mouse", px, py, protocolo::MouseMover},
      {"mouse", px, py, protocolo::MouseEsquerdoDesce},
      tecla(0x41, desce),
      tecla(0x41, 0),
      {"mouse", px, py, protocolo::MouseEsquerdoSobe},
  };
  EXPECT_EQ(obtidos, esperados) << texto(obtidos);
  x->rodar({"xdotool", "keyup", "a", "mouseup", "1"});
}

TEST_F(Mesa, EscalaDoisAbreEmPixelsDoDispositivo) {
  // What a desktop at 200 % gives a GTK program: the scale factor, and fonts at 192 DPI.
  abrir({{"GDK_SCALE", "2"}});
  if (HasFatalFailure() || IsSkipped()) return;

  // Outer size in device pixels, the frame counted. GTK sizes the client area in units of two
  // device pixels: with a frame of an odd size the outer size can only come within one pixel.
  auto b = bordas();
  std::vector<int> c;
  ASSERT_TRUE(testes::esperarAte([&] {
    c = cliente();
    return c.size() == 4 && b.size() == 4 && std::abs(c[2] + b[0] + b[1] - 1280) <= 1 &&
           std::abs(c[3] + b[2] + b[3] - 760) <= 1;
  })) << "cliente "
      << (c.size() == 4 ? std::to_string(c[2]) + "x" + std::to_string(c[3]) : "?") << ", bordas "
      << (b.size() == 4 ? std::to_string(b[0] + b[1]) + "x" + std::to_string(b[2] + b[3]) : "?");

  // The icons at the sizes of a 192-DPI screen.
  std::string icones;
  EXPECT_TRUE(testes::esperarAte([&] {
    icones = x->rodar({"xprop", "-id", janela, "_NET_WM_ICON"}).texto;
    return icones.find("Icon (64 x 64)") != std::string::npos && icones.find("Icon (32 x 32)") != std::string::npos;
  })) << icones.substr(0, 200);

  // Every device pixel is a position of its own: the far corner is the picture's far corner, and
  // an odd pixel near the origin is not rounded to GTK's units of two.
  focar();
  if (HasFatalFailure()) return;
  const int ul = c[2] - 1, ua = c[3] - 1;
  x->rodar({"xdotool", "mousemove", "--window", janela, std::to_string(ul), std::to_string(ua), "click", "1"});
  const std::vector<Evento> esperados = {
      {"mouse", 65535, 65535, protocolo::MouseMover},
      {"mouse", 65535, 65535, protocolo::MouseEsquerdoDesce},
      {"mouse", 65535, 65535, protocolo::MouseEsquerdoSobe},
  };
  auto obtidos = novos(esperados.size());
  EXPECT_EQ(obtidos, esperados) << texto(obtidos);
  // The first move after the click does not always come through this Xvfb: moved until one does.
  const Evento perto{"mouse", 3 * 65535 / ul, 5 * 65535 / ua, protocolo::MouseMover};
  EXPECT_TRUE(testes::repetirAte(
      [&] {
        x->rodar({"xdotool", "mousemove", "--window", janela, "3", "5"});
      },
      [&] { return eventos().back() == perto; }))
      << texto(eventos());
  v.parar();
}

TEST_F(Mesa, TecladoBrasileiroABNT2) {
  if (testes::faltamProgramas({"setxkbmap"}).size())
    GTEST_SKIP() << "falta setxkbmap (x11-xkb-utils): o teclado brasileiro não foi visto";
  abrir();
  if (HasFatalFailure() || IsSkipped()) return;
  // This Xvfb takes the layout's name but may keep the US map; the keys below are sent by their
  // hardware keycodes and AltGr by its symbol, so they are the ABNT2 keyboard's either way.
  x->rodar({"setxkbmap", "-layout", "br", "-model", "abnt2"});
  focar();
  if (HasFatalFailure()) return;

  // "/?" beside the right Shift (keycode 97), the keypad's extra "." (129), AltGr.
  x->rodar({"xdotool", "key", "97", "key", "129", "key", "ISO_Level3_Shift"});
  const std::vector<Evento> esperados = {
      tecla(0xC1, desce), tecla(0xC1, 0),         tecla(0xC2, desce),
      tecla(0xC2, 0),     tecla(0x11, desce),     tecla(0x12, desce | estendida),
      tecla(0x11, 0),     tecla(0x12, estendida),
  };
  auto obtidos = novos(esperados.size());
  EXPECT_EQ(obtidos, esperados) << texto(obtidos);
  v.parar();
}

}  // namespace

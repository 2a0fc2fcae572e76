// The program's session window as a user meets it: started with the viewer's command line on a
// desktop with a window manager, it shows the agent's screen, sends what the user types and
// clicks, lets go of what is held when the user turns to another window, tells when the session
// is gone and ends when its close box is pressed. The program is this build's, or the one
// VISUALIZADOR_SOB_TESTE names (visualizador.exe under Wine, from scripts/windows/testar.sh).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "comum/xvfb.hpp"
#include "protocolo/mensagens.hpp"
#include "sessao/visualizador.hpp"
#include "tela.hpp"
#include "visualizador/janelas/sessao/posicao.hpp"

namespace programa_janela {

using namespace std::chrono_literals;

// One input event as the agent logged it: ("mouse", x, y, acao, roda) or ("tecla", vk, flags, 0, 0).
using Evento = std::tuple<std::string, int, int, int, int>;

Evento mouse(int x, int y, int acao, int roda = 0) { return {"mouse", x, y, acao, roda}; }
Evento tecla(int vk, int flags) { return {"tecla", vk, flags, 0, 0}; }

// What the agent received after its first `desde` events. Pointer moves to where the pointer is
// already are left out: Windows adds such moves of its own (on activation, around clicks).
std::vector<Evento> recebidos(const testes::AgenteTeste& ag, std::size_t desde = 0) {
  std::vector<Evento> v;
  int ultX = -1, ultY = -1;
  std::size_t i = 0;
  for (const auto& j : ag.entradas()) {
    Evento e = j.value("tipo", "") == "mouse"
                   ? mouse(j.value("x", -1), j.value("y", -1), j.value("acao", -1), j.value("roda", 0))
                   : tecla(j.value("vk", -1), j.value("flags", -1));
    const bool parado = std::get<0>(e) == "mouse" && std::get<3>(e) == protocolo::MouseMover &&
                        std::get<1>(e) == ultX && std::get<2>(e) == ultY;
    if (std::get<0>(e) == "mouse" && std::get<3>(e) != protocolo::MouseRoda)
      ultX = std::get<1>(e), ultY = std::get<2>(e);
    if (i++ >= desde && !parado) v.push_back(e);
  }
  return v;
}

std::string texto(const std::vector<Evento>& v) {
  std::string s;
  for (const auto& [tipo, a, b, c, d] : v)
    s += tipo + "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) +
         ") ";
  return s;
}

// The agent's picture as a viewer decodes it: the first frame of a headless session of this
// build's program, whichever program is under test.
testes::Copia quadroDoAgente(const testes::ServidorTeste& srv, const testes::AgenteTeste& ag,
                             const std::string& pasta) {
  const std::string png = pasta + "/agente.png";
  auto r = testes::rodarPrograma(
      BINARIO_VISUALIZADOR, {"-servidor", srv.endereco(), "-id", ag.id(), "-sem-direto", "-teste", png},
      {{"HOME", pasta}, {"XDG_CONFIG_HOME", pasta}, {"XDG_DATA_HOME", pasta}, {"TAVELQUIMORA_SENHA", ag.senha()}},
      pasta);
  return r.status == 0 ? testes::copiaDoPNG(png) : testes::Copia{};
}

TEST(ProgramaJanela, ComoUmUsuarioAUsa) {
  if (auto f = testes::faltamProgramas({"Xvfb", "openbox", "xdotool", "xprop", "import", "xmessage"}); !f.empty())
    GTEST_SKIP() << "faltam " << f << ": a janela do programa não foi vista";
  if (!std::filesystem::exists(BINARIO_SERVIDOR) || !std::filesystem::exists(BINARIO_AGENTE))
    GTEST_SKIP() << "servidor ou agente não compilados";

  // Windows has no window manager of its own: Alt+F4 reaches the window, whose default handling
  // would close it. Under Wine, openbox's shortcut would close it first, so the Windows program
  // gets a desktop without it.
  testes::PastaTemp pasta;
  std::string config;
  if (testes::programaWindows()) {
    const std::string rc = testes::lerArquivo("/etc/xdg/openbox/rc.xml");
    if (rc.empty()) GTEST_SKIP() << "sem /etc/xdg/openbox/rc.xml";
    config = pasta / "rc.xml";
    testes::gravarArquivo(config, std::regex_replace(rc, std::regex(R"(<keybind key="A-F4">[\s\S]*?</keybind>)"), ""));
  }
  testes::Xvfb x(1600, 1000, true, config);
  testes::ServidorTeste srv;
  // A slow stream: the picture changes little between the reference and the screenshot.
  testes::AgenteTeste ag(srv.endereco(), {"-largura", "640", "-altura", "400", "-qps", "2"});
  const testes::Copia agente = quadroDoAgente(srv, ag, pasta.caminho());
  ASSERT_GT(agente.largura, 0) << "sem o quadro do agente";

  // Another window to turn to, away from where the session window opens.
  testes::Processo outra("/usr/bin/env",
                         {"DISPLAY=" + x.display(), "xmessage", "-geometry", "+1350+850", "-name", "outra", "outra"},
                         {}, pasta / "xmessage.log");
  std::string janelaOutra;
  ASSERT_TRUE(testes::esperarAte([&] { return !(janelaOutra = x.janelaVisivel("^outra$")).empty(); }))
      << testes::lerArquivo(pasta / "xmessage.log");

  const std::string log = pasta / "visualizador.log";
  testes::Processo v(testes::programaSobTeste(), {"-servidor", srv.endereco(), "-id", ag.id(), "-sem-direto"},
                     testes::ambienteDaJanela(x, pasta, ag.senha()), log);

  // The title: the ID in three groups and the path taken.
  const std::string id = ag.id();
  const std::string titulo =
      "Tavel Quimora - " + id.substr(0, 3) + " " + id.substr(3, 3) + " " + id.substr(6) + " (pelo servidor)";
  const std::string padrao = "^" + std::regex_replace(titulo, std::regex("[()]"), "\\$&") + "$";
  std::string janela;
  ASSERT_TRUE(testes::esperarAte([&] { return !(janela = x.janelaVisivel(padrao)).empty() || !v.vivo(); }, 90s));
  ASSERT_FALSE(janela.empty()) << "a janela não apareceu:\n" << testes::lerArquivo(log);

  std::vector<int> c;
  ASSERT_TRUE(testes::esperarAte([&] { return (c = x.cliente(janela)).size() == 4; })) << "sem geometria";
  const int cl = c[2], ca = c[3];

  // The agent draws each session's pointer where that session last put it: the reference's is in
  // the top-left corner, and the window's is brought there too. Then the pointer is kept off the
  // window (Xvfb draws it into screenshots), which sends nothing: the window takes no capture.
  ASSERT_TRUE(testes::repetirAte(
      [&] {
        x.rodar({"xdotool", "mousemove", "--window", janela, "0", "0"});
      },
      [&] {
        auto r = recebidos(ag);
        return !r.empty() && r.back() == mouse(0, 0, protocolo::MouseMover);
      }))
      << "o ponteiro não chegou ao agente: " << texto(recebidos(ag)) << "\n"
      << testes::lerArquivo(log);
  x.rodar({"xdotool", "mousemove", "1590", "10"});
  std::string porque;
  EXPECT_TRUE(testes::esperarAte(
      [&] { return (porque = testes::conferirTela(x, janela, agente, cl, ca, pasta / "tela.png")).empty(); }, 60s))
      << porque;

  // The window active, the pointer over it at a known place; only what follows counts.
  x.rodar({"xdotool", "windowactivate", "--sync", janela});
  const Evento inicio = mouse(visualizador::posicao(5, cl), visualizador::posicao(5, ca), protocolo::MouseMover);
  ASSERT_TRUE(testes::repetirAte(
      [&] {
        x.rodar({"xdotool", "mousemove", "--window", janela, "5", "5"});
      },
      [&] {
        auto r = recebidos(ag);
        return !r.empty() && r.back() == inicio;
      }))
      << "o ponteiro não chegou ao agente: " << texto(recebidos(ag)) << "\n"
      << testes::lerArquivo(log);
  std::size_t base = ag.entradas().size();

  // The right-most pixel maps to 65535; one notch away from the user is +120, toward is -120.
  x.rodar({"xdotool", "mousemove", "--window", janela, std::to_string(cl - 1), "10"});
  x.rodar({"xdotool", "click", "1", "click", "4", "click", "5"});
  // Letters, Enter, an arrow and the keypad's Enter (these two extended), then Alt+F4, which goes
  // to the remote computer too.
  x.rodar({"xdotool", "key", "a", "Return", "Left", "KP_Enter", "keydown", "Alt_L", "key", "F4", "keyup", "Alt_L"});
  const int y = visualizador::posicao(10, ca);
  const std::vector<Evento> esperados = {
      mouse(65535, y, protocolo::MouseMover),
      mouse(65535, y, protocolo::MouseEsquerdoDesce),
      mouse(65535, y, protocolo::MouseEsquerdoSobe),
      mouse(65535, y, protocolo::MouseRoda, 120),
      mouse(65535, y, protocolo::MouseRoda, -120),
      tecla(0x41, 1),
      tecla(0x41, 0),
      tecla(0x0D, 1),
      tecla(0x0D, 0),
      tecla(0x25, 3),
      tecla(0x25, 2),
      tecla(0x0D, 3),
      tecla(0x0D, 2),
      tecla(0x12, 1),
      tecla(0x73, 1),
      tecla(0x73, 0),
      tecla(0x12, 0),
  };
  testes::esperarAte([&] { return recebidos(ag, base).size() >= esperados.size(); });
  EXPECT_EQ(recebidos(ag, base), esperados) << texto(recebidos(ag, base));
  EXPECT_TRUE(v.vivo()) << "o programa saiu com Alt+F4:\n" << testes::lerArquivo(log);
  EXPECT_FALSE(x.janelaVisivel("Tavel Quimora").empty()) << "a janela fechou com Alt+F4";

  // A key held as the user turns to another window is let go on the remote computer at once;
  // its real release goes to the other window.
  base = ag.entradas().size();
  x.rodar({"xdotool", "keydown", "b"});
  EXPECT_TRUE(testes::esperarAte([&] { return recebidos(ag, base) == std::vector{tecla(0x42, 1)}; }))
      << texto(recebidos(ag, base));
  x.rodar({"xdotool", "windowactivate", "--sync", janelaOutra});
  EXPECT_TRUE(testes::esperarAte([&] {
    return recebidos(ag, base) == std::vector{tecla(0x42, 1), tecla(0x42, 0)};
  })) << "a tecla ficou presa no agente: "
      << texto(recebidos(ag, base));
  x.rodar({"xdotool", "keyup", "b"});

  // The server goes away: the session breaks, the title says so and the window stays.
  srv.processo().sinal(SIGKILL);
  EXPECT_TRUE(
      testes::esperarAte([&] { return !x.janelaVisivel("\\(pelo servidor\\) \\(desconectado\\)$").empty(); }, 60s))
      << x.rodar({"xdotool", "getwindowname", janela}).texto << testes::lerArquivo(log);
  EXPECT_TRUE(v.vivo());

  // The close box ends the program, with status 0.
  EXPECT_TRUE(x.clicarFechar(janela));
  EXPECT_EQ(v.esperar(60s), 0) << testes::lerArquivo(log);
}

}  // namespace programa_janela

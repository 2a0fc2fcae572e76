// The session window against our own servidor and agente, in a private X server, driven with
// real X input. The viewer runs in this process: janela() on the test's thread (the window
// system's), a pilot thread playing the user.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <tuple>
#include <vector>

#include "comum/janelas_gtk.hpp"
#include "comum/xvfb.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"
#include "tela.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/sessao/janela.hpp"
#include "visualizador/janelas/sessao/posicao.hpp"

namespace {

using namespace std::chrono_literals;

// The agent's log line of one event: ("mouse", x, y, acao, roda) or ("tecla", vk, flags, 0, 0).
using EventoAgente = std::tuple<std::string, int, int, int, int>;

std::vector<EventoAgente> eventos(const testes::AgenteTeste& ag) {
  std::vector<EventoAgente> v;
  for (const auto& j : ag.entradas()) {
    if (j.value("tipo", "") == "mouse")
      v.emplace_back("mouse", j.value("x", -1), j.value("y", -1), j.value("acao", -1), j.value("roda", 0));
    else
      v.emplace_back("tecla", j.value("vk", -1), j.value("flags", -1), 0, 0);
  }
  return v;
}

std::string texto(const EventoAgente& e) {
  return std::get<0>(e) + "(" + std::to_string(std::get<1>(e)) + "," + std::to_string(std::get<2>(e)) + "," +
         std::to_string(std::get<3>(e)) + "," + std::to_string(std::get<4>(e)) + ")";
}

// Asks the window system thread to close every top-level window, as its close button does.
using testes::fecharJanelas;

using testes::conferirTela;
using testes::Copia;
using testes::copiar;

TEST(JanelaXvfb, SessaoComServidorEAgente) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "import", "xprop"}); !f.empty())
    GTEST_SKIP() << "faltam " << f << ": teste da janela sob Xvfb não rodou";
  if (!std::filesystem::exists(BINARIO_SERVIDOR) || !std::filesystem::exists(BINARIO_AGENTE))
    GTEST_SKIP() << "servidor ou agente não compilados";

  testes::Xvfb x(1600, 1000);
  testes::PastaTemp casa;
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus: nothing to reach, and it leaks at exit
  ::setenv("HOME", (casa / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (casa / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (casa / "dados").c_str(), 1);

  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), {"-largura", "640", "-altura", "400", "-qps", "5"});
  const std::string id = ag.id(), senha = ag.senha();
  auto sessao = visualizador::abrir(srv.endereco(), id, [id, senha] { return seguranca::Chave(senha, id); },
                                    protocolo::ModoSenhaComputador, {.semDireto = true});
  ASSERT_TRUE(sessao) << sessao.error().texto;
  const std::string titulo = "Tavel Quimora - teste (" + (*sessao)->caminho + ")";
  visualizador::quadro q;

  std::thread piloto([&] {
    struct Fecha {
      ~Fecha() { fecharJanelas(); }
    } fecha;

    std::string janela;
    ASSERT_TRUE(testes::esperarAte([&] {
      auto s = x.rodar({"xdotool", "search", "--onlyvisible", "--name", "^Tavel Quimora - teste"});
      if (s.status != 0) return false;
      janela = s.texto.substr(0, s.texto.find('\n'));
      return !janela.empty();
    })) << "a janela não apareceu";

    // Outer size 1280 × 760; without a window manager that is the client area too.
    const int cl = visualizador::larguraJanela, ca = visualizador::alturaJanela;
    auto geo = x.rodar({"xdotool", "getwindowgeometry", janela});
    EXPECT_NE(geo.texto.find("Geometry: 1280x760"), std::string::npos) << geo.texto;
    // The brand's icons are on the window.
    std::string icones;
    EXPECT_TRUE(testes::esperarAte([&] {
      icones = x.rodar({"xprop", "-id", janela, "_NET_WM_ICON"}).texto;
      return icones.find("Icon (") != std::string::npos;
    })) << icones.substr(0, 200);

    // The pointer is kept off the window while screenshots are taken: Xvfb draws it into them.
    auto afastarPonteiro = [&] { x.rodar({"xdotool", "mousemove", "1590", "990"}); };
    afastarPonteiro();

    // The agent's picture stretched over the whole client area.
    std::string porque;
    EXPECT_TRUE(testes::esperarAte([&] {
      porque = conferirTela(x, janela, copiar(q), cl, ca, casa / "tela1.png");
      return porque.empty();
    })) << porque;

    // A known starting point, then only what follows counts.
    x.rodar({"xdotool", "windowfocus", "--sync", janela});
    x.rodar({"xdotool", "mousemove", "--window", janela, "5", "5"});
    const EventoAgente inicio{"mouse", visualizador::posicao(5, cl), visualizador::posicao(5, ca), 0, 0};
    ASSERT_TRUE(testes::esperarAte([&] {
      auto v = eventos(ag);
      return !v.empty() && v.back() == inicio;
    })) << "o movimento inicial não chegou ao agente";
    const std::size_t base = eventos(ag).size();

    x.rodar({"xdotool", "mousemove", "--window", janela, std::to_string(cl - 1), "10"});
    x.rodar({"xdotool", "click", "1"});
    x.rodar({"xdotool", "click", "5"});
    x.rodar({"xdotool", "keydown", "Shift_L", "key", "a", "keyup", "Shift_L", "key", "b", "key", "1"});

    const int y = visualizador::posicao(10, ca);
    const std::vector<EventoAgente> esperados = {
        {"mouse", 65535, y, protocolo::MouseMover, 0},
        {"mouse", 65535, y, protocolo::MouseEsquerdoDesce, 0},
        {"mouse", 65535, y, protocolo::MouseEsquerdoSobe, 0},
        {"mouse", 65535, y, protocolo::MouseRoda, -120},
        {"tecla", 0x10, 1, 0, 0},
        {"tecla", 0x41, 1, 0, 0},
        {"tecla", 0x41, 0, 0, 0},
        {"tecla", 0x10, 0, 0, 0},
        {"tecla", 0x42, 1, 0, 0},
        {"tecla", 0x42, 0, 0, 0},
        {"tecla", 0x31, 1, 0, 0},
        {"tecla", 0x31, 0, 0, 0},
    };
    testes::esperarAte([&] { return eventos(ag).size() >= base + esperados.size(); });
    auto todos = eventos(ag);
    std::vector<EventoAgente> obtidos(todos.begin() + static_cast<long>(std::min(base, todos.size())), todos.end());
    std::string lista;
    for (const auto& e : obtidos) lista += texto(e) + " ";
    EXPECT_EQ(obtidos, esperados) << lista;

    // Alt+F4 goes to the remote computer and leaves the window open.
    x.rodar({"xdotool", "key", "alt+F4"});
    EXPECT_TRUE(testes::esperarAte([&] { return eventos(ag).size() >= base + esperados.size() + 4; }));
    EXPECT_EQ(x.rodar({"xdotool", "getwindowname", janela}).status, 0) << "a janela fechou com Alt+F4";

    // After a resize the picture fills the new client area.
    x.rodar({"xdotool", "windowsize", "--sync", janela, "900", "500"});
    afastarPonteiro();
    EXPECT_TRUE(testes::esperarAte([&] {
      porque = conferirTela(x, janela, copiar(q), 900, 500, casa / "tela2.png");
      return porque.empty();
    })) << porque;

    // The agent goes away: the title says so and the last picture stays.
    ag.processo().sinal(SIGKILL);
    std::string nome;
    EXPECT_TRUE(testes::esperarAte(
        [&] {
          nome = x.rodar({"xdotool", "getwindowname", janela}).texto;
          return nome.find(visualizador::tituloDesconectado(titulo)) != std::string::npos;
        },
        60s))
        << nome;
    const Copia ultimo = copiar(q);
    EXPECT_GT(ultimo.largura, 0);
    porque = conferirTela(x, janela, ultimo, 900, 500, casa / "tela3.png");
    EXPECT_TRUE(porque.empty()) << porque;
  });

  const int r = visualizador::janela(**sessao, q, titulo);
  piloto.join();
  EXPECT_EQ(r, 0);
}

}  // namespace

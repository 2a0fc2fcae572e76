// The session window while the network stops taking input (a relay that no longer reads, a full
// direct-path window): the window goes on showing frames and closes at once when asked.
#include <gtest/gtest.h>

#include <thread>

#include "apoio/fluxo_parado.hpp"
#include "apoio/par_fluxos.hpp"
#include "comum/janelas_gtk.hpp"
#include "comum/jpeg.hpp"
#include "comum/xvfb.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "tela.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/sessao/janela.hpp"

namespace {

using namespace std::chrono_literals;

TEST(JanelaXvfb, RedeParadaNaoPrendeAJanela) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "import"}); !f.empty())
    GTEST_SKIP() << "faltam " << f << ": teste da janela sob Xvfb não rodou";

  testes::Xvfb x(1400, 900);
  testes::PastaTemp casa;
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 0);

  // The viewer reads frames from `deles`; whatever it writes blocks for good.
  auto [nosso, deles] = testes::parDeFluxos();
  auto parado = std::make_unique<testes::FluxoParado>(std::move(nosso));
  testes::FluxoParado& rede = *parado;
  visualizador::conexao sessao;
  sessao.c = std::move(parado);
  sessao.caminho = "pelo servidor";
  auto quadro = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return protocolo::Escrever(*deles, protocolo::TipoQuadro,
                               testes::cargaDeQuadro(320, 200, testes::jpegLiso(320, 200, r, g, b)));
  };
  ASSERT_TRUE(quadro(0xE0, 0x20, 0x20));
  visualizador::quadro q;

  std::thread piloto([&] {
    struct Fecha {
      ~Fecha() { testes::fecharJanelas(); }
    } fecha;
    const std::string janela = testes::esperarJanela(x, "^Tavel Quimora - parada");
    ASSERT_FALSE(janela.empty()) << "a janela não apareceu";
    const std::string tela = casa / "tela.png";
    ASSERT_TRUE(testes::esperarAte([&] { return testes::perto(testes::corNoMeio(x, janela, tela), 0xE02020); }))
        << "o primeiro quadro não apareceu";

    // Input until the network holds the writer, then more of it: clicks, keys and moves pile up.
    ASSERT_TRUE(testes::repetirAte(
        [&] {
          x.rodar({"xdotool", "mousemove", "--window", janela, "40", "40"});
          x.rodar({"xdotool", "click", "1"});
        },
        [&] { return rede.escritas() > 0; }))
        << "nenhuma entrada chegou à rede";
    for (int i = 0; i < 20; ++i) {
      x.rodar({"xdotool", "mousemove", "--window", janela, std::to_string(50 + i), "60", "click", "1", "key", "a"});
    }

    // The window still takes frames and paints them.
    ASSERT_TRUE(quadro(0x20, 0x40, 0xE0));
    EXPECT_TRUE(testes::esperarAte([&] { return testes::perto(testes::corNoMeio(x, janela, tela), 0x2040E0); }))
        << "a janela parou de pintar com a rede parada";
    EXPECT_EQ(rede.escritas(), 1) << "a entrada seguinte não esperou a primeira";
  });

  // Returns once the window is closed: the write held by the network is failed, not waited for.
  EXPECT_EQ(visualizador::janela(sessao, q, "Tavel Quimora - parada (pelo servidor)"), 0);
  piloto.join();
}

}  // namespace

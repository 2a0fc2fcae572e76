// The session window on a Wayland desktop: its size with the compositor's frame and with GTK's own
// title bar, and a mouse wheel's notches as the agent receives them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sessao_sway.hpp"

namespace {

using namespace std::chrono_literals;
using testes::indisponivel;
using testes::SessaoSway;

// sway draws the frame itself (GTK 3 takes server-side decorations wherever the compositor offers
// them, whatever GTK_CSD says) and, as Wayland has it, does not tell the window how large it is:
// the client area is the size asked, 1280 × 760, inside the compositor's frame.
TEST(SessaoWayland, AreaDoClienteComAMolduraDoCompositor) {
  if (auto porque = indisponivel(false); !porque.empty()) GTEST_SKIP() << porque;
  SessaoSway s;
  ASSERT_TRUE(s.janela) << "a janela não apareceu:\n" << s.porque();
  // The size is set again once the window is shown: a while after, and again later, it is still
  // the size asked.
  testes::JanelaWayland j = *s.janela;
  for (int vez = 0; vez < 2; ++vez) {
    std::this_thread::sleep_for(500ms);
    j = s.sway.atual(j).value_or(j);
    EXPECT_EQ(j.conteudo().largura, 1280) << j.no.dump(2);
    EXPECT_EQ(j.conteudo().altura, 760) << j.no.dump(2);
  }
  EXPECT_EQ(j.no.value("border", ""), "normal") << j.no.dump(2);
  EXPECT_GT(j.titulo().altura, 0) << j.no.dump(2);
  EXPECT_EQ(j.rect().largura, 1280 + 2 * j.no.value("current_border_width", 0)) << j.no.dump(2);
}

// One notch of a mouse wheel is 120, away from the user positive, however the compositor sizes
// its fine scrolling; a touchpad's fine scrolling still counts.
TEST(SessaoWayland, CadaEntalheDaRodaE120) {
  if (auto porque = indisponivel(false); !porque.empty()) GTEST_SKIP() << porque;
  SessaoSway s;
  ASSERT_TRUE(s.janela) << "a janela não apareceu:\n" << s.porque();
  const auto c = s.sway.atual(*s.janela).value_or(*s.janela).cliente();
  // The pointer reaches the agent once the session runs: the wheel then goes too.
  int passo = 0;
  ASSERT_TRUE(testes::repetirAte([&] { s.sway.moverPonteiro(c.x + c.largura / 2 + passo++ % 2, c.y + c.altura / 2); },
                                 [&] { return !s.ag.entradas().empty(); }, 60s, 1s))
      << s.porque();
  ASSERT_TRUE(s.sway.roda(1));
  ASSERT_TRUE(s.sway.roda(-1));
  ASSERT_TRUE(s.sway.roda(-2));
  // A touchpad has no notches: its fine scrolling goes in shares of a notch (GTK counts a tenth
  // of the axis's units as one notch).
  ASSERT_TRUE(s.sway.rolarComDedos({5, 5}));
  const std::vector<int> esperadas{120, -120, -120, -120, -60, -60};
  testes::esperarAte([&] { return s.rodas().size() >= esperadas.size(); });
  // Late doubles would come right behind.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(s.rodas(), esperadas) << s.porque();
}

}  // namespace

// The pointer on the panel window, at 96 and 144 DPI: buttons clicked, the button without a tab
// stop leaving the focus where it was, a field focused by a click, the wheel over a field, the
// list and the background, and the list's events in its own device pixels, in the window
// system's order (one click, then the double-click, then a click again).
#include <thread>

#include "bancada.hpp"

namespace {

using namespace painel_gtk;

class Ponteiro : public ::testing::TestWithParam<int> {};

std::string xy(const std::string& nome, int x, int y) {
  return nome + " " + std::to_string(x) + " " + std::to_string(y);
}

TEST_P(Ponteiro, BotoesCamposRodaELista) {
  std::string porque;
  Ambiente* a = ambiente(GetParam(), porque);
  if (!a) GTEST_SKIP() << porque;
  Bancada b(*a);
  b.rodar([&](Bancada& b) {
    ASSERT_TRUE(b.achar()) << "a janela não apareceu";
    auto& r = b.registro();
    ASSERT_TRUE(testes::esperarAte([&] { return r.focado() == campo; }));

    // The button without a tab stop is clicked and takes no focus from the field.
    std::size_t desde = r.tamanho();
    auto [sx, sy] = b.meio(semTab);
    b.clicar(sx, sy);
    EXPECT_TRUE(r.esperar(desde, "clique 4"));
    EXPECT_FALSE(r.tem(desde, "foco 1 -"));
    EXPECT_EQ(r.focado(), campo);

    // A button's clicks count on its very first pixel and not one pixel before it.
    auto rb = b.ret(botao);
    desde = r.tamanho();
    b.clicar(rb.x - 1, rb.y - 1);
    b.clicar(rb.x, rb.y);
    EXPECT_TRUE(r.esperar(desde, "clique 3"));
    b.clicar(rb.x + rb.w, rb.y + rb.h);
    b.clicar(rb.x + rb.w - 1, rb.y + rb.h - 1);
    EXPECT_TRUE(testes::esperarAte([&] { return r.filtrar(desde, {"clique"}).size() == 2; }));
    EXPECT_EQ(r.filtrar(desde, {"clique"}), (std::vector<std::string>{"clique 3", "clique 3"}));

    // A click in a field gives it the focus.
    desde = r.tamanho();
    auto [cx, cy] = b.meio(senha);
    b.clicar(cx, cy);
    EXPECT_TRUE(r.esperar(desde, "foco 2 +"));

    // The wheel wherever the pointer is: 120 per notch, positive away from the user.
    auto rl = b.ret(lista);
    const std::vector<std::pair<int, int>> lugares = {b.meio(campo), {rl.x + 5, rl.y + 5}, {3, 3}};
    for (auto [x, y] : lugares) {
      desde = r.tamanho();
      b.clicar(x, y, 4);
      b.clicar(x, y, 5);
      EXPECT_TRUE(testes::esperarAte([&] { return r.filtrar(desde, {"roda"}).size() == 2; }));
      EXPECT_EQ(r.filtrar(desde, {"roda"}), (std::vector<std::string>{"roda 120", "roda -120"})) << x << "," << y;
    }

    // The list, in its own device pixels.
    const int lx = 40, ly = 30;
    desde = r.tamanho();
    b.mover(rl.x + lx, rl.y + ly);
    EXPECT_TRUE(r.esperar(desde, xy("mov", lx, ly)));
    b.mover(rl.x + rl.w + 5, rl.y + ly);
    EXPECT_TRUE(r.esperar(desde, "saida"));

    desde = r.tamanho();
    b.clicar(rl.x + lx, rl.y + ly);
    EXPECT_TRUE(r.esperar(desde, xy("lclique", lx, ly)));
    // Past the double-click time: the next press starts a new click.
    std::this_thread::sleep_for(1s);
    desde = r.tamanho();
    b.mover(rl.x + lx + 1, rl.y + ly + 1);
    // A third press in a row is a click again.
    b.x().rodar({"xdotool", "click", "--repeat", "3", "--delay", "60", "1"});
    const std::string clique = xy("lclique", lx + 1, ly + 1), duplo = xy("duplo", lx + 1, ly + 1);
    EXPECT_TRUE(testes::esperarAte([&] { return r.filtrar(desde, {"lclique", "duplo"}).size() >= 3; }));
    EXPECT_EQ(r.filtrar(desde, {"lclique", "duplo"}), (std::vector<std::string>{clique, duplo, clique}));

    desde = r.tamanho();
    b.clicar(rl.x + rl.w - 2, rl.y + rl.h - 2, 3);
    EXPECT_TRUE(r.esperar(desde, xy("direito", rl.w - 2, rl.h - 2)));
    EXPECT_EQ(r.filtrar(desde, {"lclique", "duplo", "direito"}).size(), 1u);
  });
}

INSTANTIATE_TEST_SUITE_P(PainelGtk, Ponteiro, ::testing::Values(96, 144),
                         [](const auto& i) { return "Dpi" + std::to_string(i.param); });

}  // namespace

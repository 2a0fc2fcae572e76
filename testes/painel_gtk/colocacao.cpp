// Where the panel window and its controls land, in device pixels, at 96 and at 144 DPI: the
// client area exactly the size asked, the window centred with its frame, every shown control
// exactly on its rectangle and the hidden one nowhere.
#include <sstream>

#include "bancada.hpp"

namespace {

using namespace painel_gtk;

class Colocacao : public ::testing::TestWithParam<int> {};

TEST_P(Colocacao, ClienteCentradoEControlesNoLugar) {
  const int dpi = GetParam();
  std::string porque;
  Ambiente* a = ambiente(dpi, porque);
  if (!a) GTEST_SKIP() << porque;
  Bancada b(*a);
  b.rodar([&](Bancada& b) {
    ASSERT_TRUE(b.achar()) << "a janela não apareceu";
    EXPECT_DOUBLE_EQ(b.naJanela([&] { return b.janela().escala(); }), dpi / 96.0);
    const int cl = n(larguraPainel, b.escala()), ca = n(alturaPainel, b.escala());

    // The client area, and the frame the window manager put around it, centred.
    int x = 0, y = 0, l = 0, h = 0, fe = 0, fd = 0, ft = 0, fb = 0;
    std::string geo;
    EXPECT_TRUE(testes::esperarAte([&] {
      // xwininfo, not xdotool: xdotool counts a reparenting window manager's frame twice.
      geo = b.x().rodar({"xwininfo", "-id", b.id()}).texto;
      std::istringstream s(geo);
      for (std::string linha; std::getline(s, linha);) {
        std::sscanf(linha.c_str(), " Absolute upper-left X: %d", &x);
        std::sscanf(linha.c_str(), " Absolute upper-left Y: %d", &y);
        std::sscanf(linha.c_str(), " Width: %d", &l);
        std::sscanf(linha.c_str(), " Height: %d", &h);
      }
      auto f = b.x().rodar({"xprop", "-id", b.id(), "_NET_FRAME_EXTENTS"}).texto;
      if (std::sscanf(f.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &fe, &fd, &ft, &fb) != 4)
        return false;
      const int fx = x - fe, fy = y - ft, fl = l + fe + fd, fa = h + ft + fb;
      return l == cl && h == ca && fx == (larguraTela - fl) / 2 && fy == (alturaTela - fa) / 2;
    })) << geo
        << "moldura " << fe << "," << fd << "," << ft << "," << fb << "; esperado cliente " << cl << "x" << ca;
    EXPECT_GT(ft, 0) << "sem moldura: o gerenciador de janelas não está de pé";

    // Each shown control covers exactly its rectangle: its colour on the corner pixels inside,
    // the window's on the pixels diagonally outside.
    b.afastar();
    struct Caso {
      Controle c;
      std::uint32_t cor;
    };
    const std::vector<Caso> casos = {
        {campo, corCampo},  {senha, corCampo},  {botao, corBotao},
        {semTab, corBotao}, {botao2, corBotao}, {lista, corLista},
    };
    std::string falhas;
    testes::esperarAte([&] {
      falhas.clear();
      auto img = b.foto(porque);
      if (!img) {
        falhas = porque;
        return false;
      }
      if (img->largura() != cl || img->altura() != ca) {
        falhas = "foto " + std::to_string(img->largura()) + "x" + std::to_string(img->altura());
        return false;
      }
      auto conferir = [&](Controle c, int px, int py, std::uint32_t esperada) {
        const std::uint32_t obtida = cor(*img, px, py);
        if (obtida != esperada)
          falhas += "controle " + std::to_string(c) + " (" + std::to_string(px) + "," + std::to_string(py) + ") " +
                    hex(obtida) + " em vez de " + hex(esperada) + "; ";
      };
      for (const auto& [c, corControle] : casos) {
        auto r = b.ret(c);
        conferir(c, r.x, r.y, corControle);
        conferir(c, r.x + r.w - 1, r.y + r.h - 1, corControle);
        conferir(c, r.x + r.w - 1, r.y, corControle);
        conferir(c, r.x, r.y + r.h - 1, corControle);
        conferir(c, r.x - 1, r.y - 1, corFundo);
        conferir(c, r.x + r.w, r.y + r.h, corFundo);
        conferir(c, r.x + r.w, r.y - 1, corFundo);
        conferir(c, r.x - 1, r.y + r.h, corFundo);
      }
      auto [ox, oy] = b.meio(oculto);
      conferir(oculto, ox, oy, corFundo);
      conferir(0, 0, 0, corFundo);
      conferir(0, cl - 1, ca - 1, corFundo);
      return falhas.empty();
    });
    EXPECT_EQ(falhas, "");
  });
}

INSTANTIATE_TEST_SUITE_P(PainelGtk, Colocacao, ::testing::Values(96, 144),
                         [](const auto& i) { return "Dpi" + std::to_string(i.param); });

}  // namespace

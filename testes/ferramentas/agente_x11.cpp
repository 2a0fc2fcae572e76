// The agent's X display side: the pointer's scaling and wheel, and the injector against a private
// X server, fed what a hostile or broken viewer may send.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "comum/xvfb.hpp"
#include "protocolo/mensagens.hpp"
#include "x11.hpp"
#include "x11/escala.hpp"

namespace {

using agente::Evento;
using agente::x11::escalar;

TEST(AgenteX11, EscalaDoPonteiro) {
  struct Caso {
    std::uint16_t v;
    int tamanho, esperado;
  } casos[] = {
      {0, 1024, 0},  {65535, 1024, 1023}, {32768, 1025, 512}, {32767, 1025, 512}, {1, 1920, 0},  {65534, 1920, 1919},
      {65535, 1, 0}, {40000, 0, 0},       {65535, 2, 1},      {32767, 2, 0},      {32768, 2, 1},
  };
  for (const auto& c : casos) EXPECT_EQ(escalar(c.v, c.tamanho), c.esperado) << c.v << " em " << c.tamanho;
  // A window pixel, as the viewer maps it, lands at the same proportion of the screen within a
  // pixel, whatever the two sizes.
  for (int janela : {1280, 900, 641})
    for (int tela : {1920, 1024, 800})
      for (int px : {0, 1, janela / 3, janela / 2, janela - 2, janela - 1}) {
        const int v = px * 65535 / (janela - 1);
        EXPECT_NEAR(escalar(std::uint16_t(v), tela), px * (tela - 1.0) / (janela - 1), 1.0)
            << px << " de " << janela << " -> " << tela;
      }
}

TEST(AgenteX11, RodaGuardaOResto) {
  struct Caso {
    const char* nome;
    std::vector<std::int16_t> deltas;
    std::vector<int> notches;
    int resto;
  } casos[] = {
      {"um notch para cima", {120}, {1}, 0},
      {"um para baixo", {-120}, {-1}, 0},
      {"metades somam um", {60, 60}, {0, 1}, 0},
      {"passos finos", {40, 40, 40, 40}, {0, 0, 1, 0}, 40},
      {"a virada descarta o resto", {100, -100, -20}, {0, 0, -1}, 0},
      {"vários de uma vez", {250}, {2}, 10},
      {"o maior delta", {-32768}, {-273}, -8},
  };
  for (const auto& c : casos) {
    agente::x11::Roda r;
    std::vector<int> obtidos;
    for (auto d : c.deltas) obtidos.push_back(r.adicionar(d));
    EXPECT_EQ(obtidos, c.notches) << c.nome;
    EXPECT_EQ(r.resto(), c.resto) << c.nome;
  }
}

Evento mouse(std::uint16_t x, std::uint16_t y, std::uint8_t acao = protocolo::MouseMover, std::int16_t roda = 0) {
  Evento e;
  e.tipo = Evento::Tipo::Mouse;
  e.x = x, e.y = y, e.acao = acao, e.roda = roda;
  return e;
}

Evento tecla(std::uint16_t vk, bool desce, bool estendida = false) {
  Evento e;
  e.tipo = Evento::Tipo::Tecla;
  e.vk = vk;
  e.flags = std::uint8_t((desce ? protocolo::TeclaPressionada : 0) | (estendida ? protocolo::TeclaEstendida : 0));
  return e;
}

struct FecharDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// A private X server, the injector on it, and a connection of the test's own to look at it.
class InjetorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto f = testes::faltamProgramas({"Xvfb", "xdotool"}); !f.empty()) GTEST_SKIP() << "faltam " << f;
    x_ = std::make_unique<testes::Xvfb>(largura, altura);
    d_.reset(XOpenDisplay(x_->display().c_str()));
    ASSERT_TRUE(d_);
    auto i = agente::abrirInjetor(x_->display());
    ASSERT_TRUE(i) << i.error().texto;
    inj_ = std::move(*i);
  }

  std::pair<int, int> ponteiro() {
    Window raiz, filha;
    int x = -1, y = -1, wx, wy;
    unsigned mascara;
    XQueryPointer(d_.get(), DefaultRootWindow(d_.get()), &raiz, &filha, &x, &y, &wx, &wy, &mascara);
    return {x, y};
  }
  unsigned botoes() {
    Window raiz, filha;
    int x, y, wx, wy;
    unsigned mascara = 0;
    XQueryPointer(d_.get(), DefaultRootWindow(d_.get()), &raiz, &filha, &x, &y, &wx, &wy, &mascara);
    return mascara & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
  }
  // Keycodes the server holds down.
  std::vector<int> teclasPresas() {
    XSync(d_.get(), False);
    char mapa[32];
    XQueryKeymap(d_.get(), mapa);
    std::vector<int> v;
    for (int k = 0; k < 256; ++k)
      if (mapa[k / 8] & (1 << (k % 8))) v.push_back(k);
    return v;
  }
  std::vector<KeySym> mapaDeTeclas() {
    int menor = 0, maior = 0, porTecla = 0;
    XDisplayKeycodes(d_.get(), &menor, &maior);
    KeySym* m = XGetKeyboardMapping(d_.get(), KeyCode(menor), maior - menor + 1, &porTecla);
    std::vector<KeySym> v(m, m + (maior - menor + 1) * porTecla);
    XFree(m);
    return v;
  }
  void sincronizar() {
    // The injector's requests are flushed; a round trip on another connection orders nothing, so
    // wait for what they change to show.
    testes::esperarAte([] { return false; }, std::chrono::milliseconds(150));
  }

  static constexpr int largura = 640, altura = 480;
  std::unique_ptr<testes::Xvfb> x_;
  std::unique_ptr<Display, FecharDisplay> d_;
  std::unique_ptr<agente::Injetor> inj_;
};

TEST_F(InjetorX11, CoordenadasNasBordasFicamNaTela) {
  struct Caso {
    std::uint16_t x, y;
    int px, py;
  } casos[] = {
      {0, 0, 0, 0}, {65535, 65535, largura - 1, altura - 1}, {65535, 0, largura - 1, 0}, {32768, 32768, 320, 240}};
  for (const auto& c : casos) {
    inj_->aplicar(mouse(c.x, c.y));
    std::pair<int, int> p;
    EXPECT_TRUE(testes::esperarAte([&] { return (p = ponteiro()) == std::pair(c.px, c.py); }))
        << c.x << "," << c.y << " -> " << p.first << "," << p.second;
  }
}

TEST_F(InjetorX11, BotoesSoltosQuandoASessaoAcaba) {
  inj_->aplicar(mouse(100, 100, protocolo::MouseEsquerdoDesce));
  inj_->aplicar(mouse(100, 100, protocolo::MouseDireitoDesce));
  ASSERT_TRUE(testes::esperarAte([&] { return botoes() == (Button1Mask | Button3Mask); })) << botoes();
  // A release of a button never pressed here, and an action no viewer sends, change nothing.
  inj_->aplicar(mouse(100, 100, protocolo::MouseMeioSobe));
  inj_->aplicar(mouse(100, 100, 200));
  inj_.reset();
  EXPECT_TRUE(testes::esperarAte([&] { return botoes() == 0; })) << botoes();
}

// Virtual keys no table row gives are dropped; a flood of presses and releases in any order, with
// keys the keyboard lacks among them, leaves nothing held and the keyboard map as it was once the
// session ends, in bounded memory.
TEST_F(InjetorX11, EntradaHostilNaoPrendeTeclas) {
  const auto mapaAntes = mapaDeTeclas();
  for (std::uint16_t vk : {0x00, 0x07, 0x0A, 0xE8, 0xFF, 0x100, 0xFFFF}) {
    inj_->aplicar(tecla(vk, true));
    inj_->aplicar(tecla(vk, true, true));
  }
  sincronizar();
  EXPECT_TRUE(teclasPresas().empty());

  auto memoria = [] {
    std::ifstream s("/proc/self/status");
    for (std::string l; std::getline(s, l);)
      if (l.rfind("VmRSS:", 0) == 0) return std::stol(l.substr(6));
    return 0L;
  };
  const long antes = memoria();
  std::mt19937 aleatorio(32);
  // Real keys (letters, modifiers, F13 to F24 that Xvfb's map lacks) and made-up ones, so that
  // held keys, borrowed keycodes and unknown keys all mix.
  const std::vector<std::uint16_t> vks = {'A',  'Z',  '1',  0x10, 0x11, 0x12, 0x0D,
                                          0x2E, 0x7C, 0x80, 0x87, 0xC1, 0x3A, 0xFF};
  for (int i = 0; i < 10000; ++i) {
    const std::uint16_t vk = vks[aleatorio() % vks.size()];
    inj_->aplicar(tecla(vk, aleatorio() % 2, aleatorio() % 4 == 0));
  }
  sincronizar();
  EXPECT_LT(memoria() - antes, 16 * 1024) << "KiB a mais depois de 10000 eventos";
  inj_.reset();
  std::vector<int> presas;
  EXPECT_TRUE(testes::esperarAte([&] { return (presas = teclasPresas()).empty(); }))
      << presas.size() << " teclas presas, a primeira " << presas[0];
  EXPECT_TRUE(testes::esperarAte([&] { return mapaDeTeclas() == mapaAntes; })) << "o mapa do teclado mudou";
}

// A key the keyboard map lacks is pressed on a keycode lent for the moment it is held.
TEST_F(InjetorX11, TeclaForaDoMapaUsaKeycodeEmprestado) {
  if (XKeysymToKeycode(d_.get(), XK_F13) != 0) GTEST_SKIP() << "o teclado deste X já tem F13";
  const auto mapaAntes = mapaDeTeclas();
  inj_->aplicar(tecla(0x7C, true));  // F13
  std::vector<int> presas;
  ASSERT_TRUE(testes::esperarAte([&] { return (presas = teclasPresas()).size() == 1; }));
  EXPECT_EQ(XkbKeycodeToKeysym(d_.get(), KeyCode(presas[0]), 0, 0), KeySym(XK_F13));
  inj_->aplicar(tecla(0x7C, false));
  EXPECT_TRUE(testes::esperarAte([&] { return teclasPresas().empty() && mapaDeTeclas() == mapaAntes; }));
}

TEST_F(InjetorX11, TeclaPelaTabela) {
  struct Caso {
    std::uint16_t vk;
    bool estendida;
    KeySym simbolo;  // of the keycode pressed, unshifted
  } casos[] = {{'A', false, XK_a},        {'7', false, XK_7},         {0x0D, false, XK_Return},
               {0x0D, true, XK_KP_Enter}, {0x11, true, XK_Control_R}, {0x11, false, XK_Control_L},
               {0xBE, false, XK_period},  {0x2E, true, XK_Delete},    {0x70, false, XK_F1}};
  for (const auto& c : casos) {
    inj_->aplicar(tecla(c.vk, true, c.estendida));
    std::vector<int> presas;
    EXPECT_TRUE(testes::esperarAte([&] { return (presas = teclasPresas()).size() == 1; })) << c.vk;
    if (presas.size() == 1) {
      EXPECT_EQ(XkbKeycodeToKeysym(d_.get(), KeyCode(presas[0]), 0, 0), c.simbolo) << c.vk;
    }
    inj_->aplicar(tecla(c.vk, false, c.estendida));
    EXPECT_TRUE(testes::esperarAte([&] { return teclasPresas().empty(); })) << c.vk;
  }
}

// The capture sends a frame when the picture or the pointer changed, nothing while the screen is
// still, and follows the screen's size.
TEST(CapturaX11, SoOQueMudaNoTamanhoDaTela) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool"}); !f.empty()) GTEST_SKIP() << "faltam " << f;
  testes::Xvfb x(640, 480);
  std::unique_ptr<Display, FecharDisplay> d(XOpenDisplay(x.display().c_str()));
  ASSERT_TRUE(d);
  auto c = agente::abrirCaptura(x.display(), 75);
  ASSERT_TRUE(c) << c.error().texto;
  auto tamanho = [](const base::Bytes& q) { return std::pair(q[0] << 8 | q[1], q[2] << 8 | q[3]); };
  // The next frame within a second or so; nothing when none comes.
  auto proximo = [&]() -> std::optional<base::Bytes> {
    std::optional<base::Bytes> q;
    testes::esperarAte(
        [&] {
          auto r = (*c)->quadro();
          if (r && *r) q = std::move(*r);
          return q.has_value();
        },
        std::chrono::milliseconds(1500));
    return q;
  };

  auto primeiro = (*c)->quadro();
  ASSERT_TRUE(primeiro && *primeiro);
  EXPECT_EQ(tamanho(**primeiro), std::pair(640, 480));
  EXPECT_FALSE(proximo()) << "a tela parada mandou um quadro";

  const Window raiz = DefaultRootWindow(d.get());
  GC gc = XCreateGC(d.get(), raiz, 0, nullptr);
  XSetForeground(d.get(), gc, 0xff8000);
  XSetSubwindowMode(d.get(), gc, IncludeInferiors);
  XFillRectangle(d.get(), raiz, gc, 10, 10, 100, 50);
  XFreeGC(d.get(), gc);
  XSync(d.get(), False);
  EXPECT_TRUE(proximo()) << "o desenho não gerou quadro";
  EXPECT_FALSE(proximo());

  XWarpPointer(d.get(), None, raiz, 0, 0, 0, 0, 300, 200);
  XSync(d.get(), False);
  EXPECT_TRUE(proximo()) << "o ponteiro se moveu sem quadro";

  // Xvfb has one mode, its starting size: a smaller one is made, set, and the screen shrunk to it,
  // as a desktop's display settings do.
  XRRScreenResources* rec = XRRGetScreenResources(d.get(), raiz);
  ASSERT_TRUE(rec && rec->ncrtc > 0 && rec->noutput > 0);
  XRRModeInfo info{};
  char nome[] = "320x240";
  info.width = 320, info.height = 240, info.name = nome, info.nameLength = 7;
  info.dotClock = 320 * 240 * 60, info.hTotal = 320, info.vTotal = 240;
  const RRMode modo = XRRCreateMode(d.get(), raiz, &info);
  XRRAddOutputMode(d.get(), rec->outputs[0], modo);
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(d.get(), rec, rec->crtcs[0]);
  ASSERT_TRUE(crtc);
  EXPECT_EQ(XRRSetCrtcConfig(d.get(), rec, rec->crtcs[0], CurrentTime, 0, 0, modo, crtc->rotation, rec->outputs, 1), 0);
  XRRFreeCrtcInfo(crtc);
  XRRFreeScreenResources(rec);
  XRRSetScreenSize(d.get(), raiz, 320, 240, 85, 64);
  XSync(d.get(), False);
  std::optional<base::Bytes> q;
  EXPECT_TRUE(testes::esperarAte([&] { return (q = proximo()) && tamanho(*q) == std::pair(320, 240); }))
      << (q ? std::to_string(tamanho(*q).first) : "nenhum quadro");
}

}  // namespace

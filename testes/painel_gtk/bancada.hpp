#pragma once
// A small panel built directly on plataforma::JanelaPainel, on a private X server with a window
// manager, run on the test's thread (the window system's) while a pilot thread plays the user
// with real X input. Every event the window reports is written down as a line of text.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comum/janelas_gtk.hpp"
#include "comum/painel_de_teste.hpp"
#include "comum/pixels.hpp"
#include "comum/xvfb.hpp"
#include "plataforma/janela_painel.hpp"
#include "visualizador/janelas/logo.hpp"

namespace painel_gtk {

using namespace std::chrono_literals;
using plataforma::Controle;
using plataforma::TipoControle;

inline constexpr int larguraTela = 1280, alturaTela = 1024;
inline constexpr const char* titulo = "Painel de teste";

// Colours the test panel paints, so that a screenshot shows where each part is.
inline constexpr std::uint32_t corFundo = 0x203040;
inline constexpr std::uint32_t corBotao = 0xC03030;
inline constexpr std::uint32_t corBotaoApertado = 0x30C030;
inline constexpr std::uint32_t corBotaoFoco = 0x3030C0;
inline constexpr std::uint32_t corLista = 0xE0E0E0;
inline constexpr std::uint32_t corCampo = 0xFFFFE0;

// The test panel's controls, in order of creation (so their numbers are 1 to 7), in 1/96 inch.
using namespace testes::painel_de_teste;
inline constexpr int larguraPainel = 400, alturaPainel = 300;

// The private X server, one per process: GTK opens its display once and for good. A test that
// needs another DPI than the one this process started with is skipped; ctest runs every test in
// a process of its own, so there none is.
struct Ambiente {
  std::unique_ptr<testes::Xvfb> x;
  testes::PastaTemp casa;
  int dpi = 96;
};

// The server for this DPI, or an empty pointer with the reason to skip.
inline Ambiente* ambiente(int dpi, std::string& porque) {
  static std::unique_ptr<Ambiente> a;
  if (a) {
    if (a->dpi == dpi) return a.get();
    porque = "este processo já abriu o display com outro DPI; rode este teste sozinho (ctest o faz)";
    return nullptr;
  }
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "import", "xprop", "xwininfo", "openbox"}); !f.empty()) {
    porque = "faltam " + f + ": teste da janela do painel sob Xvfb não rodou";
    return nullptr;
  }
  a = std::make_unique<Ambiente>();
  a->dpi = dpi;
  a->x = std::make_unique<testes::Xvfb>(larguraTela, alturaTela, true);
  // What a desktop sets for a high-DPI screen, and what GDK reads as the screen's resolution.
  if (dpi != 96)
    a->x->rodar({"xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                 "Xft.dpi: " + std::to_string(dpi)});
  ::setenv("DISPLAY", a->x->display().c_str(), 1);
  ::unsetenv("GDK_SCALE");
  ::unsetenv("GDK_DPI_SCALE");
  ::setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus: nothing to reach, and it leaks at exit
  ::setenv("HOME", (a->casa / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (a->casa / "config").c_str(), 1);
  if (!gtk_init_check(nullptr, nullptr)) {
    porque = "GTK não abriu o display";
    return nullptr;
  }
  // A blinking caret would make two screenshots of the same field differ.
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  return a.get();
}

// The events the window reported, in order, as lines such as "clique 3" or "mov 10 20".
class Registro {
 public:
  void anotar(std::string linha) {
    std::lock_guard t(mu_);
    linhas_.push_back(std::move(linha));
  }
  std::vector<std::string> linhas() const {
    std::lock_guard t(mu_);
    return linhas_;
  }
  std::size_t tamanho() const {
    std::lock_guard t(mu_);
    return linhas_.size();
  }
  // The lines from `desde` on that begin with one of these words.
  std::vector<std::string> filtrar(std::size_t desde, const std::vector<std::string>& palavras) const {
    std::vector<std::string> r;
    auto todas = linhas();
    for (std::size_t i = desde; i < todas.size(); ++i)
      for (const auto& p : palavras)
        if (todas[i].rfind(p + " ", 0) == 0 || todas[i] == p) r.push_back(todas[i]);
    return r;
  }
  bool tem(std::size_t desde, const std::string& linha) const {
    auto todas = linhas();
    for (std::size_t i = desde; i < todas.size(); ++i)
      if (todas[i] == linha) return true;
    return false;
  }
  bool esperar(std::size_t desde, const std::string& linha, std::chrono::milliseconds limite = 20s) const {
    return testes::esperarAte([&] { return tem(desde, linha); }, limite);
  }
  // The control with the keyboard focus as the events tell it: a field's focus notices, a
  // button's last paint.
  void foco(Controle c, bool ganhou) {
    std::lock_guard t(mu_);
    if (ganhou)
      focado_ = c;
    else if (focado_ == c)
      focado_ = 0;
  }
  Controle focado() const {
    std::lock_guard t(mu_);
    return focado_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> linhas_;
  Controle focado_ = 0;
};

inline int n(double v, double escala) { return static_cast<int>(v * escala + 0.5); }

// The panel window under test and what the pilot needs to drive it.
class Bancada {
 public:
  Bancada(Ambiente& a) : amb_(a) {}

  const testes::Xvfb& x() const { return *amb_.x; }
  Registro& registro() { return reg_; }
  plataforma::JanelaPainel& janela() { return *janela_; }
  double escala() const { return escala_; }
  // The X window of the panel, once shown.
  const std::string& id() const { return id_; }
  std::thread::id fioGtk() const { return fioGtk_; }
  // A control's rectangle in device pixels, as the panel asked for it.
  struct Retangulo {
    int x, y, w, h;
  };
  Retangulo ret(Controle c) const {
    const auto& p = pecas[static_cast<std::size_t>(c) - 1];
    return {n(p.x, escala_), n(p.y, escala_), n(p.w, escala_), n(p.h, escala_)};
  }
  // A point inside a control, in its window's device pixels.
  std::pair<int, int> meio(Controle c) const {
    auto r = ret(c);
    return {r.x + r.w / 2, r.y + r.h / 2};
  }

  // Extra reactions of the test panel, set before rodar.
  std::function<void(Controle)> aoClique;
  std::function<void(int, int)> aoCliqueDireito;

  // Builds and shows the panel, runs it on this thread and `piloto` on another; returns when the
  // window has closed and the pilot has finished. The pilot closes the window when it is done.
  void rodar(const std::function<void(Bancada&)>& piloto) {
    fioGtk_ = std::this_thread::get_id();
    auto j = plataforma::JanelaPainel::criar(titulo, eventos());
    ASSERT_TRUE(j) << j.error().texto;
    janela_ = std::move(*j);
    escala_ = janela_->escala();
    janela_->definirTamanho(n(larguraPainel, escala_), n(alturaPainel, escala_));
    fonte_ = std::make_unique<plataforma::Fonte>(n(15, escala_), 400);
    const plataforma::AparenciaCampo aparencia{fonte_.get(), 0x000000, corCampo};
    for (std::size_t i = 0; i < pecas.size(); ++i) {
      const auto& p = pecas[i];
      const Controle c = janela_->criarControle(p.tipo, "", aparencia);
      EXPECT_EQ(c, static_cast<Controle>(i + 1));
      auto r = ret(c);
      janela_->colocar(c, r.x, r.y, r.w, r.h);
      janela_->mostrar(c, p.mostrada);
    }
    janela_->focar(campo);
    janela_->mostrarJanela();

    std::thread t([&] {
      piloto(*this);
      fechar();
    });
    janela_->rodar();
    terminou_ = true;
    t.join();
  }

  // Waits for the panel's window to be shown and active.
  bool achar() {
    bool achou = testes::esperarAte([&] {
      auto s = x().rodar({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + titulo + "$"});
      if (s.status != 0) return false;
      id_ = s.texto.substr(0, s.texto.find('\n'));
      return !id_.empty();
    });
    if (achou) x().rodar({"xdotool", "windowactivate", "--sync", id_});
    return achou;
  }

  // Runs f on the window's thread and hands back its result; the window must be running.
  template <class F>
  auto naJanela(F f) -> decltype(f()) {
    using R = decltype(f());
    std::packaged_task<R()> tarefa(std::move(f));
    auto futuro = tarefa.get_future();
    g_idle_add(
        [](gpointer p) -> gboolean {
          (*static_cast<std::packaged_task<R()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        &tarefa);
    return futuro.get();
  }

  void mover(int x, int y) {
    this->x().rodar({"xdotool", "mousemove", "--window", id_, std::to_string(x), std::to_string(y)});
  }
  void clicar(int x, int y, int botao = 1) {
    mover(x, y);
    this->x().rodar({"xdotool", "click", std::to_string(botao)});
  }
  void teclas(const std::vector<std::string>& ks) {
    std::vector<std::string> args{"xdotool", "key", "--clearmodifiers"};
    args.insert(args.end(), ks.begin(), ks.end());
    x().rodar(args);
  }
  // The pointer off the window: Xvfb draws it into screenshots.
  void afastar() {
    x().rodar({"xdotool", "mousemove", std::to_string(larguraTela - 5), std::to_string(alturaTela - 5)});
  }

  // A screenshot of the client area, or why there is none.
  std::optional<plataforma::Imagem> foto(std::string& porque) {
    const std::string arquivo = amb_.casa / "foto.png";
    auto s = x().rodar({"import", "-window", id_, "png:" + arquivo});
    if (s.status != 0) {
      porque = "import: " + s.texto;
      return std::nullopt;
    }
    auto img = visualizador::decodificarPNG(base::visao(testes::lerArquivo(arquivo)));
    if (!img) {
      porque = "png: " + img.error().texto;
      return std::nullopt;
    }
    return std::move(*img);
  }

  bool terminou() const { return terminou_; }

  // Asks the window to close, as its close button does, unless it already has.
  void fechar() {
    if (!terminou_) testes::fecharJanelas();
  }

 private:
  plataforma::EventosPainel eventos() {
    plataforma::EventosPainel e;
    auto noFio = [this] { return std::this_thread::get_id() == fioGtk_ ? "" : " fora"; };
    e.clique = [this](Controle c) {
      reg_.anotar("clique " + std::to_string(c));
      if (aoClique) aoClique(c);
    };
    e.enter = [this] { reg_.anotar("enter"); };
    e.focoCampo = [this](Controle c, bool ganhou) {
      reg_.foco(c, ganhou);
      reg_.anotar("foco " + std::to_string(c) + (ganhou ? " +" : " -"));
    };
    e.temporizador = [this, noFio](int id) { reg_.anotar("temporizador " + std::to_string(id) + noFio()); };
    e.pintar = [](plataforma::AreaPintura& a) { testes::preencherArea(a, corFundo); };
    e.pintarBotao = [this](Controle c, plataforma::AreaPintura& a, plataforma::EstadoBotao s) {
      reg_.foco(c, s.foco);
      testes::preencherArea(a, s.apertado ? corBotaoApertado : s.foco ? corBotaoFoco : corBotao);
    };
    e.pintarLista = [](plataforma::AreaPintura& a) { testes::preencherArea(a, corLista); };
    e.listaMovimento = [this](int x, int y) { reg_.anotar("mov " + std::to_string(x) + " " + std::to_string(y)); };
    e.listaSaida = [this] { reg_.anotar("saida"); };
    e.listaClique = [this](int x, int y) { reg_.anotar("lclique " + std::to_string(x) + " " + std::to_string(y)); };
    e.listaDuploClique = [this](int x, int y) { reg_.anotar("duplo " + std::to_string(x) + " " + std::to_string(y)); };
    e.listaCliqueDireito = [this](int x, int y) {
      reg_.anotar("direito " + std::to_string(x) + " " + std::to_string(y));
      if (aoCliqueDireito) aoCliqueDireito(x, y);
    };
    e.listaMao = [](int x, int) { return x < 50; };
    e.roda = [this](int d) { reg_.anotar("roda " + std::to_string(d)); };
    e.postado = [this, noFio] { reg_.anotar(std::string("postado") + noFio()); };
    return e;
  }

  Ambiente& amb_;
  Registro reg_;
  std::unique_ptr<plataforma::Fonte> fonte_;
  std::unique_ptr<plataforma::JanelaPainel> janela_;
  double escala_ = 1;
  std::string id_;
  std::thread::id fioGtk_;
  std::atomic<bool> terminou_{false};
};

// The colour of a screenshot's pixel as 0xRRGGBB.
inline std::uint32_t cor(const plataforma::Imagem& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

inline std::string hex(std::uint32_t c) {
  char s[16];
  std::snprintf(s, sizeof s, "%06X", c);
  return s;
}

}  // namespace painel_gtk

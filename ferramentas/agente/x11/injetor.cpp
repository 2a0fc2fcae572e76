// The viewer's input into the display through XTest. Keys go through the shared table read
// backwards; a key the current keyboard map has no keycode for borrows a spare keycode (one with
// no symbol) for as long as it is held, as desktop automation tools do, and the map is put back
// when it is let go. Everything this session holds down is let go when it ends.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <map>
#include <utility>
#include <vector>

#include "../x11.hpp"
#include "conexao.hpp"
#include "escala.hpp"
#include "plataforma/linux/teclas_x.hpp"
#include "protocolo/mensagens.hpp"

namespace agente {
namespace {

using x11::Conexao;

class InjetorX11 final : public Injetor {
 public:
  explicit InjetorX11(Conexao conexao) : d_(std::move(conexao)) {
    Display* d = d_.get();
    tela_ = DefaultScreen(d);
    int er = 0;
    if (XRRQueryExtension(d, &eventoRandr_, &er)) {
      temRandr_ = true;
      XRRSelectInput(d, RootWindow(d, tela_), RRScreenChangeNotifyMask);
    }
    XDisplayKeycodes(d, &menorKeycode_, &maiorKeycode_);
  }

  ~InjetorX11() override {
    Display* d = d_.get();
    for (const auto& [tecla, keycode] : presas_) XTestFakeKeyEvent(d, keycode, False, CurrentTime);
    for (unsigned b = 1; b <= 3; ++b)
      if (botoes_ & (1u << b)) XTestFakeButtonEvent(d, b, False, CurrentTime);
    for (const auto& [keycode, simbolo] : emprestadas_) devolver(keycode);
    XSync(d, False);
  }

  void aplicar(const Evento& e) override {
    Display* d = d_.get();
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      // Xlib's idea of the screen's size follows the server's only through these.
      if (temRandr_ && ev.type == eventoRandr_ + RRScreenChangeNotify) XRRUpdateConfiguration(&ev);
    }
    if (e.tipo == Evento::Tipo::Mouse)
      mouse(e);
    else
      tecla(e.vk, (e.flags & protocolo::TeclaEstendida) != 0, (e.flags & protocolo::TeclaPressionada) != 0);
    XFlush(d);
  }

 private:
  void botao(unsigned b, bool desce) {
    // A release of a button this session did not press would reach whoever holds it locally.
    if (!desce && !(botoes_ & (1u << b))) return;
    XTestFakeButtonEvent(d_.get(), b, desce ? True : False, CurrentTime);
    botoes_ = desce ? botoes_ | (1u << b) : botoes_ & ~(1u << b);
  }

  void mouse(const Evento& e) {
    Display* d = d_.get();
    XTestFakeMotionEvent(d, tela_, x11::escalar(e.x, DisplayWidth(d, tela_)),
                         x11::escalar(e.y, DisplayHeight(d, tela_)), CurrentTime);
    switch (e.acao) {
      case protocolo::MouseEsquerdoDesce:
        return botao(1, true);
      case protocolo::MouseEsquerdoSobe:
        return botao(1, false);
      case protocolo::MouseMeioDesce:
        return botao(2, true);
      case protocolo::MouseMeioSobe:
        return botao(2, false);
      case protocolo::MouseDireitoDesce:
        return botao(3, true);
      case protocolo::MouseDireitoSobe:
        return botao(3, false);
      case protocolo::MouseRoda: {
        const int n = roda_.adicionar(e.roda);
        const unsigned b = n > 0 ? 4 : 5;
        for (int i = 0; i < (n > 0 ? n : -n); ++i) {
          XTestFakeButtonEvent(d, b, True, CurrentTime);
          XTestFakeButtonEvent(d, b, False, CurrentTime);
        }
        return;
      }
      default:
        return;
    }
  }

  void tecla(std::uint16_t vk, bool estendida, bool desce) {
    Display* d = d_.get();
    const auto chave = std::make_pair(vk, estendida);
    auto it = presas_.find(chave);
    if (!desce) {
      if (it == presas_.end()) return;  // never pressed here: nothing to let go
      const unsigned keycode = it->second;
      XTestFakeKeyEvent(d, keycode, False, CurrentTime);
      presas_.erase(it);
      if (emprestadas_.count(keycode)) {
        bool outra = false;
        for (const auto& [t, k] : presas_) outra = outra || k == keycode;
        if (!outra) {
          // The release has to reach the server under the borrowed symbol first.
          XSync(d, False);
          devolver(keycode);
          emprestadas_.erase(keycode);
        }
      }
      return;
    }
    // A key held down repeats with the same keycode, whatever the map says meanwhile.
    const unsigned keycode = it != presas_.end() ? it->second : resolver(vk, estendida);
    if (keycode == 0) return;
    XTestFakeKeyEvent(d, keycode, True, CurrentTime);
    presas_[chave] = keycode;
  }

  unsigned resolver(std::uint16_t vk, bool estendida) {
    Display* d = d_.get();
    auto t = plataforma::teclaX(vk, estendida);
    if (!t) return 0;
    const bool valido = int(t->keycode) >= menorKeycode_ && int(t->keycode) <= maiorKeycode_;
    if (t->pelaPosicao && valido && XkbKeycodeToKeysym(d, KeyCode(t->keycode), 0, 0) != NoSymbol) return t->keycode;
    if (KeyCode k = XKeysymToKeycode(d, t->simbolo); k != 0) return k;
    return emprestar(t->simbolo);
  }

  // A keycode with no symbol on the current map, given `simbolo` until it is let go.
  unsigned emprestar(unsigned simbolo) {
    Display* d = d_.get();
    int porTecla = 0;
    const int n = maiorKeycode_ - menorKeycode_ + 1;
    KeySym* mapa = XGetKeyboardMapping(d, KeyCode(menorKeycode_), n, &porTecla);
    if (!mapa) return 0;
    unsigned livre = 0;
    for (int k = maiorKeycode_; k >= menorKeycode_ && livre == 0; --k) {
      if (emprestadas_.count(unsigned(k))) continue;
      bool vazio = true;
      for (int i = 0; i < porTecla; ++i) vazio = vazio && mapa[(k - menorKeycode_) * porTecla + i] == NoSymbol;
      if (vazio) livre = unsigned(k);
    }
    XFree(mapa);
    if (livre == 0) return 0;
    KeySym s = simbolo;
    XChangeKeyboardMapping(d, int(livre), 1, &s, 1);
    if (x11::ultimoErro(d) != 0) return 0;
    emprestadas_[livre] = simbolo;
    return livre;
  }

  void devolver(unsigned keycode) {
    KeySym nada = NoSymbol;
    XChangeKeyboardMapping(d_.get(), int(keycode), 1, &nada, 1);
  }

  Conexao d_;
  int tela_ = 0;
  bool temRandr_ = false;
  int eventoRandr_ = 0;
  int menorKeycode_ = 8, maiorKeycode_ = 255;
  x11::Roda roda_;
  unsigned botoes_ = 0;  // bit b: button b held by this session
  // Held keys by virtual key and extended flag (at most one entry each), and the keycodes lent.
  std::map<std::pair<std::uint16_t, bool>, unsigned> presas_;
  std::map<unsigned, unsigned> emprestadas_;
};

}  // namespace

base::Resultado<std::unique_ptr<Injetor>> abrirInjetor(const std::string& display) {
  auto d = x11::conectar(display);
  if (!d) return base::falha(d.error());
  int ev = 0, er = 0, maior = 0, menor = 0;
  if (!XTestQueryExtension(d->get(), &ev, &er, &maior, &menor))
    return base::falha("o display X não tem a extensão XTest: a entrada não pode ser injetada");
  return std::unique_ptr<Injetor>(std::make_unique<InjetorX11>(std::move(*d)));
}

base::Resultado<std::string> conferirDisplay(const std::string& display) {
  auto d = x11::conectar(display);
  if (!d) return base::falha(d.error());
  int ev = 0, er = 0, maior = 0, menor = 0;
  if (!XTestQueryExtension(d->get(), &ev, &er, &maior, &menor))
    return base::falha("o display X não tem a extensão XTest: a entrada não pode ser injetada");
  const int t = DefaultScreen(d->get());
  return std::string(DisplayString(d->get())) + " " + std::to_string(DisplayWidth(d->get(), t)) + "x" +
         std::to_string(DisplayHeight(d->get(), t));
}

}  // namespace agente

#pragma once
// The panel window as the window system gives it: one fixed-size top-level window whose client
// area the viewer paints itself, holding single-line text fields, buttons whose look the viewer
// paints, and one list area with its own painting and pointer. The viewer places every control
// in device pixels and decides what is shown; the window system reports clicks, focus, keys that
// mean something to the panel, timers and posted work, always on the window's own thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/erro.hpp"
#include "plataforma/desenho.hpp"
#include "plataforma/marca.hpp"

namespace plataforma {

// A control of the panel window, numbered from 1 in order of creation; 0 stands for none, and
// for the window itself where a control to repaint is asked for.
using Controle = int;

enum class TipoControle {
  Campo,        // single-line text field, with a tab stop
  CampoSenha,   // the same, showing "●" for each character
  Botao,        // painted by the viewer, with a tab stop
  BotaoSemTab,  // painted by the viewer, never reached with Tab
  Lista,        // an area painted by the viewer, with its own pointer events; never focused
};

// The text fields' look: they have no frame of their own (the viewer paints it around them).
struct AparenciaCampo {
  const Fonte* fonte = nullptr;  // null: the system's
  std::uint32_t corTexto = 0x000000;
  std::uint32_t corFundo = 0xFFFFFF;
};

// A button's state for one paint pass.
struct EstadoBotao {
  bool apertado = false;  // held down by the pointer or the keyboard
  bool foco = false;      // has the keyboard focus and the focus is to be shown
};

// One entry of a pop-up menu; id is what the menu returns when it is chosen.
struct ItemMenu {
  int id = 0;
  std::string texto;
  bool ativo = true;
};

// The panel's events. Every one arrives on the window's thread; positions are device pixels.
struct EventosPainel {
  // A button was pressed (by the pointer, or by the keyboard while it has the focus).
  std::function<void(Controle botao)> clique;
  // Enter was pressed in a text field.
  std::function<void()> enter;
  // A text field gained (true) or lost (false) the keyboard focus.
  std::function<void(Controle campo, bool ganhou)> focoCampo;
  std::function<void(int id)> temporizador;
  // Paint passes: the window's client area, one button, the list area.
  std::function<void(AreaPintura&)> pintar;
  std::function<void(Controle botao, AreaPintura&, EstadoBotao)> pintarBotao;
  std::function<void(AreaPintura&)> pintarLista;
  // The pointer over the list area, in its own coordinates.
  std::function<void(int x, int y)> listaMovimento;
  std::function<void()> listaSaida;
  std::function<void(int x, int y)> listaClique;
  std::function<void(int x, int y)> listaDuploClique;
  std::function<void(int x, int y)> listaCliqueDireito;
  // Whether the pointer at that point of the list shows the hand.
  std::function<bool(int x, int y)> listaMao;
  // The wheel anywhere over the window: 120 per notch, positive away from the user, fractions of
  // a notch from smooth scrolling summed until they make a whole unit.
  std::function<void(int delta)> roda;
  // Work posted with postar() is due.
  std::function<void()> postado;
  // The window's scale changed (it went to a monitor of another scale, or the display's DPI or
  // scale factor changed): escala() gives the new one. Controls stay where they were, in device
  // pixels that now mean something else, until they are placed again.
  std::function<void()> escalaMudou;
};

class JanelaPainel {
 public:
  // Makes the window, hidden, with this title; fails when there is no display.
  [[nodiscard]] static base::Resultado<std::unique_ptr<JanelaPainel>> criar(const std::string& titulo,
                                                                            EventosPainel eventos);
  virtual ~JanelaPainel() = default;

  virtual JanelaNativa* nativa() = 0;
  // The display's DPI / 96 times the window system's scale factor; 1 when the display reports none.
  virtual double escala() const = 0;
  // Gives the client area this size, not resizable by the user. Before the window is first shown
  // it is centred on the screen; once shown it stays where it is.
  virtual void definirTamanho(int largura, int altura) = 0;
  // Shows the window; rodar() then handles its events until it is closed.
  virtual void mostrarJanela() = 0;
  virtual void rodar() = 0;

  // A new control, hidden, at (0, 0) of size 10 × 10. Tab moves through the shown controls that
  // have a tab stop, in order of creation. Fields take their look from aparencia.
  virtual Controle criarControle(TipoControle tipo, const std::string& texto, const AparenciaCampo& aparencia) = 0;
  virtual void colocar(Controle c, int x, int y, int largura, int altura) = 0;
  virtual void mostrar(Controle c, bool visivel) = 0;
  virtual bool visivel(Controle c) const = 0;
  // A field's text, or a button's caption (UTF-8).
  virtual std::string texto(Controle c) const = 0;
  virtual void definirTexto(Controle c, const std::string& texto) = 0;
  // A field's font from now on (null: the system's), at the window's current scale.
  virtual void definirFonte(Controle c, const Fonte* fonte) = 0;
  virtual void focar(Controle c) = 0;
  // Asks for a paint pass of the control, or of the window's client area for 0.
  virtual void invalidar(Controle c) = 0;

  // Calls temporizador(id) every intervaloMs milliseconds from now on.
  virtual void iniciarTemporizador(int id, int intervaloMs) = 0;
  // From any thread, never waiting: postado() runs soon on the window's thread. Posts made after
  // the window has closed are dropped.
  virtual void postar() = 0;

  // A modal yes/no question owned by the window, captioned "Tavel Quimora": true for yes.
  [[nodiscard]] virtual bool confirmar(const std::string& texto) = 0;
  // A pop-up menu at that point of the list area; returns the chosen item's id, 0 for none.
  [[nodiscard]] virtual int menu(const std::vector<ItemMenu>& itens, int x, int y) = 0;
};

}  // namespace plataforma

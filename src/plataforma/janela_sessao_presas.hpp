#pragma once
// The keys and buttons the session window has sent down and not yet up. Once the focus has gone,
// their releases reach other windows, never ours: the window releases them itself as it loses the
// focus, or the remote computer would keep them held.
#include <span>
#include <vector>

#include "plataforma/janela_sessao.hpp"

namespace plataforma {

class Pressionadas {
 public:
  // A key event as sent: codigo is the window system's own number for the physical key (never 0),
  // teclas what it sent. A repeat adds nothing.
  void tecla(unsigned codigo, std::span<const TeclaWindows> teclas, bool desce);
  // False for the release of a button that is not held: the window released it already, when
  // the focus went, and the press's implicit grab still brings the real one.
  bool botao(BotaoSessao b, bool desce);

  struct Solta {
    bool ehTecla = false;
    TeclaWindows tecla;
    BotaoSessao botao = BotaoSessao::Esquerdo;
    bool operator==(const Solta&) const = default;
  };
  // Everything held, last pressed first, each Windows key once (both Shift keys are one key to
  // Windows); forgets them.
  std::vector<Solta> soltarTodas();
  // The same for the keys alone; the buttons stay held (the pointer's grab still brings their
  // releases).
  std::vector<Solta> soltarTeclas();

 private:
  std::vector<Solta> soltar(bool botoes);

  struct Item {
    unsigned codigo = 0;  // 0: a button
    Solta solta;
  };
  std::vector<Item> itens_;  // in the order pressed
};

}  // namespace plataforma

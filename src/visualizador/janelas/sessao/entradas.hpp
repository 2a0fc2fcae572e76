#pragma once
// The window's pointer and key events as the agent receives them.
#include <cstdint>
#include <functional>

#include "base/bytes.hpp"
#include "plataforma/janela_sessao.hpp"

namespace visualizador {

// One message for the agent.
struct EventoEntrada {
  std::uint8_t tipo = 0;
  base::Bytes dados;
  bool movimento = false;  // a pointer move: only its latest position matters
};

using Enviar = std::function<void(EventoEntrada)>;

class entradas {
 public:
  explicit entradas(Enviar enviar) : enviar_(std::move(enviar)) {}

  // Client-pixel positions with the client size at that moment.
  void mover(int x, int y, int largura, int altura);
  void botao(plataforma::BotaoSessao b, bool desce, int x, int y, int largura, int altura);
  // At the last position the pointer was seen, 120 per notch, positive away from the user.
  void roda(int delta);
  void tecla(plataforma::TeclaWindows t, bool desce);

  std::uint16_t ultX() const { return ultX_; }
  std::uint16_t ultY() const { return ultY_; }

 private:
  void mouse(std::uint8_t acao, int x, int y, int largura, int altura);

  Enviar enviar_;
  std::uint16_t ultX_ = 0;
  std::uint16_t ultY_ = 0;
};

}  // namespace visualizador

#include "visualizador/janelas/sessao/entradas.hpp"

#include <algorithm>

#include "protocolo/entrada.hpp"
#include "protocolo/mensagens.hpp"
#include "visualizador/janelas/sessao/posicao.hpp"

namespace visualizador {

void entradas::mouse(std::uint8_t acao, int x, int y, int largura, int altura) {
  ultX_ = posicao(x, largura);
  ultY_ = posicao(y, altura);
  enviar_({protocolo::TipoMouse, protocolo::Mouse(ultX_, ultY_, acao, 0), acao == protocolo::MouseMover});
}

void entradas::mover(int x, int y, int largura, int altura) { mouse(protocolo::MouseMover, x, y, largura, altura); }

void entradas::botao(plataforma::BotaoSessao b, bool desce, int x, int y, int largura, int altura) {
  using plataforma::BotaoSessao;
  std::uint8_t acao = 0;
  switch (b) {
    case BotaoSessao::Esquerdo:
      acao = desce ? protocolo::MouseEsquerdoDesce : protocolo::MouseEsquerdoSobe;
      break;
    case BotaoSessao::Direito:
      acao = desce ? protocolo::MouseDireitoDesce : protocolo::MouseDireitoSobe;
      break;
    case BotaoSessao::Meio:
      acao = desce ? protocolo::MouseMeioDesce : protocolo::MouseMeioSobe;
      break;
  }
  mouse(acao, x, y, largura, altura);
}

void entradas::roda(int delta) {
  const auto d = static_cast<std::int16_t>(std::clamp(delta, -32768, 32767));
  enviar_({protocolo::TipoMouse, protocolo::Mouse(ultX_, ultY_, protocolo::MouseRoda, d)});
}

void entradas::tecla(plataforma::TeclaWindows t, bool desce) {
  std::uint8_t flags = 0;
  if (desce) flags |= protocolo::TeclaPressionada;
  if (t.estendida) flags |= protocolo::TeclaEstendida;
  enviar_({protocolo::TipoTecla, protocolo::Tecla(t.vk, flags)});
}

}  // namespace visualizador

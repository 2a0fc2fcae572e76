// The panel's window: made, bound to the panel record, run until it is closed.
#include <utility>

#include "base/log.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/painel/fontes.hpp"
#include "visualizador/janelas/painel/pintura.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

plataforma::EventosPainel eventosDaJanela(painel& p) {
  plataforma::EventosPainel ev = p.eventos();
  ev.pintar = [&p](plataforma::AreaPintura& a) {
    pintarDuplo(a, [&p](contexto& dc, int w, int h) { pintar(p, dc, w, h); });
  };
  ev.pintarLista = [&p](plataforma::AreaPintura& a) {
    pintarDuplo(a, [&p](contexto& dc, int w, int h) { pintarLista(p, dc, w, h); });
  };
  ev.pintarBotao = [&p](Controle b, plataforma::AreaPintura& a, plataforma::EstadoBotao estado) {
    pintarDuplo(a, [&](contexto& dc, int w, int h) {
      desenharBotao(p, {b, &dc, 0, 0, w, h, estado.apertado, estado.foco});
    });
  };
  ev.escalaMudou = [&p] {
    const double e = p.hwnd->escala();
    p.mudarEscala(e, criarFontes(e));
    aplicarMarca(p.hwnd->nativa(), e);
  };
  return ev;
}

base::Resultado<int> painelPrincipal(DependenciasPainel d) {
  painel p(std::move(d));
  auto janela = plataforma::JanelaPainel::criar(tituloPainel, eventosDaJanela(p));
  if (!janela) return base::falha(janela.error());
  plataforma::JanelaPainel& j = **janela;
  p.hwnd = &j;
  p.escala = j.escala();
  j.definirTamanho(p.n(larguraPainel), p.n(alturaPainel));
  aplicarMarca(j.nativa(), p.escala);
  p.f = criarFontes(p.escala);
  p.iniciar();
  j.mostrarJanela();
  j.rodar();
  // Background tasks still running must find the window gone before it goes.
  p.desligar();
  return 0;
}

base::Resultado<int> painelPrincipal() { return painelPrincipal(dependenciasReais()); }

}  // namespace visualizador

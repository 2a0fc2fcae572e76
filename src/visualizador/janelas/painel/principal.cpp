// The panel's window: made, bound to the panel record, run until it is closed.
#include <utility>

#include "base/log.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/painel/fontes.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

plataforma::EventosPainel painel::eventos() {
  plataforma::EventosPainel ev;
  ev.clique = [this](Controle c) { clique(c); };
  ev.enter = [this] { comando(idOK); };
  ev.focoCampo = [this](Controle c, bool ganhou) { focoCampo(c, ganhou); };
  ev.temporizador = [this](int id) { temporizador(id); };
  ev.listaMovimento = [this](int x, int y) { listaMovimento(x, y); };
  ev.listaSaida = [this] { listaSaida(); };
  ev.listaClique = [this](int x, int y) { listaClique(x, y); };
  ev.listaDuploClique = [this](int x, int y) { listaDuploClique(x, y); };
  ev.listaCliqueDireito = [this](int x, int y) { listaCliqueDireito(x, y); };
  ev.listaMao = [this](int x, int y) { return listaMao(x, y); };
  ev.roda = [this](int delta) { roda(delta); };
  ev.postado = [this] { rodarFila(); };
  ev.pintar = [this](plataforma::AreaPintura& a) {
    pintarDuplo(a, [this](contexto& dc, int w, int h) { pintar(dc, w, h); });
  };
  ev.pintarLista = [this](plataforma::AreaPintura& a) {
    pintarDuplo(a, [this](contexto& dc, int w, int h) { pintarLista(dc, w, h); });
  };
  ev.pintarBotao = [this](Controle b, plataforma::AreaPintura& a, plataforma::EstadoBotao estado) {
    pintarDuplo(a, [&](contexto& dc, int w, int h) {
      desenharBotao({b, &dc, 0, 0, w, h, estado.apertado, estado.foco});
    });
  };
  return ev;
}

base::Resultado<int> painelPrincipal(DependenciasPainel d) {
  painel p(std::move(d));
  auto janela = plataforma::JanelaPainel::criar(tituloPainel, p.eventos());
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

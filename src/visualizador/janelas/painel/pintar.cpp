// The panel's client area: background fills, then every shape through one drawing context,
// then, once that is closed, every text.
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/painel/escrita.hpp"
#include "visualizador/janelas/painel/pintura.hpp"

namespace visualizador {

namespace {

// A white card with a thin grey border: the panel's cards and field frames.
void cartaoBranco(const painel& p, desenho& g, int x, int y, int w, int h, int raio) {
  g.cartao(p.e(x), p.e(y), p.e(w), p.e(h), p.e(raio), p.e(1), corBranco, corLinha);
}

void cartoes(const painel& p, desenho& g) {
  switch (p.tela) {
    case telaLogin:
      cartaoBranco(p, g, cx, 96, cl, 206, 10);
      cartaoBranco(p, g, cx, 316, cl, 120, 10);
      break;
    case telaConta: {
      int topo = 92;
      if (p.mostrarFaixa()) {
        g.cartao(p.e(cx), p.e(92), p.e(cl), p.e(48), p.e(10), p.e(1), corCianoFundo, corCianoBorda);
        topo = 152;
      }
      cartaoBranco(p, g, cx, topo, cl, 340 - topo, 10);
      cartaoBranco(p, g, cx, 356, cl, 120, 10);
      break;
    }
    case telaConfig:
      cartaoBranco(p, g, cx, 96, cl, 206, 10);
      break;
  }
}

// Frames only around the fields the window shows: a hidden field of another screen keeps
// its last place in campos.
void molduras(const painel& p, desenho& g) {
  if (!p.hwnd) return;
  for (const campo& c : p.campos) {
    if (!p.hwnd->visivel(c.hwnd)) continue;
    const bool focado = c.hwnd == p.foco;
    g.cartao(p.e(c.x), p.e(c.y), p.e(c.w), p.e(38), p.e(8), p.e(focado ? 2 : 1), corBranco,
             focado ? corAzul : corLinha);
  }
}

}  // namespace

void pintar(const painel& p, contexto& dc, int w, int h) {
  preencher(dc, 0, 0, w, h, corGelo);
  preencher(dc, 0, 0, p.n(lateral), h, corNoite);

  desenho g = novoDesenho(dc);
  g.imagem(logo(), p.e(22), p.e(24), p.e(46), p.e(46));
  if (p.local.existe) g.circulo(p.e(25), p.e(271), p.e(10), p.local.rodando ? corVerde : corAmbar);
  cartoes(p, g);
  molduras(p, g);
  g.fechar();

  textosLateral(p, dc);
  textosTela(p, dc);
}

}  // namespace visualizador

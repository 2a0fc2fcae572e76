// One owner-drawn button: the surface beneath, the shape of its style, the caption and,
// over both, the keyboard focus mark.
#include "visualizador/janelas/painel/escrita.hpp"
#include "visualizador/janelas/painel/pintura.hpp"

namespace visualizador {

namespace {

// The account buttons stay pressed for as long as the request they started runs, so a second
// click visibly has nothing to act on.
bool apertadoPeloTrabalho(const botao& b, bool ocupado) { return ocupado && (b.id == idEntrar || b.id == idCriar); }

bool ehLink(estiloBotao e) { return e == botaoLink || e == botaoLinkLateral; }

// Only the buttons with a shape of their own carry the focus mark; a link has nothing to put it on.
bool mostraFoco(estiloBotao e) { return e == botaoPrimario || e == botaoSecundario || e == botaoDestaque; }

}  // namespace

void desenharBotao(const painel& p, const drawItem& di) {
  const auto it = p.botoes.find(di.Hwnd);
  if (it == p.botoes.end() || !di.Hdc) return;
  const botao& b = it->second;
  contexto& dc = *di.Hdc;
  const int x = di.Esq, y = di.Topo, w = di.Dir - di.Esq, h = di.Base - di.Topo;
  const double r = p.e(8);

  // The rounded corners blend into what the button sits on.
  preencher(dc, x, y, w, h, b.fundo);

  std::uint32_t corTexto = corAzul;
  desenho g = novoDesenho(dc);
  switch (b.estilo) {
    case botaoPrimario:
      g.retangulo(x, y, w, h, r, di.apertado || apertadoPeloTrabalho(b, p.ocupado) ? corAzulEscuro : corAzul);
      corTexto = corBranco;
      break;
    case botaoSecundario:
      g.cartao(x, y, w, h, r, p.escala, di.apertado ? corGelo : corBranco, corLinha);
      corTexto = corAzul;
      break;
    case botaoDestaque:
      g.retangulo(x, y, w, h, r, di.apertado ? corCianoClaro : corCiano);
      corTexto = corNoite;
      break;
    case botaoLink:
      corTexto = di.apertado ? corAzulEscuro : corAzul;
      break;
    case botaoLinkLateral:
      corTexto = di.apertado ? corBranco : corCinzaClaro;
      break;
  }
  g.fechar();

  if (ehLink(b.estilo)) {
    escrever(dc, p.f.pequena, b.texto, x, y, w, h, corTexto, dtMeio | dtUmaLinha | (b.direita ? dtDireita : 0u));
  } else {
    escrever(dc, p.f.botao, b.texto, x, y, w, h, corTexto, dtCentro | dtMeio | dtUmaLinha);
  }

  // Drawn over the caption, hence in a drawing context of its own: text may not be written
  // while one is open.
  if (di.foco && mostraFoco(b.estilo)) {
    const std::uint32_t cor = b.estilo == botaoDestaque ? corBranco : corCiano;
    const double barra = p.e(2);
    desenho marca = novoDesenho(dc);
    marca.retangulo(x, y, w, barra, 0, cor);
    marca.retangulo(x, di.Base - barra, w, barra, 0, cor);
    marca.fechar();
  }
}

}  // namespace visualizador

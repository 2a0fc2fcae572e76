#pragma once
// A panel to paint without a display: a window that only knows which controls it shows, the
// panel's fonts made once per scale, and pictures of the panel, of one button and of the list.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apoio/janela_painel_falsa.hpp"
#include "comum/pixels.hpp"
#include "plataforma/janela_painel.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/painel/fontes.hpp"
#include "visualizador/janelas/painel/pintura.hpp"
#include "visualizador/painel/painel.hpp"

namespace testes {

using plataforma::Controle;

// n() of the panel, written out again so that a fault in it shows here.
inline int px(double v, double escala) { return static_cast<int>(v * escala + 0.5); }

// The colour of a pixel of an opaque picture, 0xRRGGBB.
inline std::uint32_t cor(const plataforma::Imagem& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

inline ::testing::AssertionResult corPerto(const plataforma::Imagem& img, int x, int y, std::uint32_t esperada,
                                           unsigned tolerancia = 3) {
  const std::uint32_t v = cor(img, x, y);
  if (diferenca(v | 0xFF000000u, esperada | 0xFF000000u) <= tolerancia) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << v << ", expected "
                                       << esperada;
}

// Pixels of the box (x, y, w, h) whose colour is within tolerancia of cor.
inline int contarCor(const plataforma::Imagem& img, int x, int y, int w, int h, std::uint32_t c,
                     unsigned tolerancia = 6) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += diferenca(img.pixel(i, j) | 0xFF000000u, c | 0xFF000000u) <= tolerancia;
  return n;
}

// Pixels of the box that are not fundo.
inline int tintaSobre(const plataforma::Imagem& img, int x, int y, int w, int h, std::uint32_t fundo) {
  return w * h - contarCor(img, x, y, w, h, fundo, 0);
}

// What one text written alone looks like: the same picture size, fundo everywhere, the text in
// its box (pixels).
struct Texto {
  visualizador::fonte f;
  std::string s;
  int x, y, w, h;
  std::uint32_t cor;
  unsigned formato;
};

// Pixels of the text's box (less margem on each side) that differ from the text written alone
// over fundo. Zero means the picture holds exactly that text there, and nothing else.
inline int diferencasDoTexto(const plataforma::Imagem& img, std::uint32_t fundo, const Texto& t, int margem = 0) {
  auto ref = visualizador::pintarImagem(img.largura(), img.altura(), [&](visualizador::contexto& dc, int w, int h) {
    visualizador::preencher(dc, 0, 0, w, h, fundo);
    visualizador::escrever(dc, t.f, t.s, t.x, t.y, t.w, t.h, t.cor, t.formato);
  });
  EXPECT_TRUE(ref.has_value());
  if (!ref) return -1;
  int n = 0;
  for (int j = t.y + margem; j < t.y + t.h - margem; ++j)
    for (int i = t.x + margem; i < t.x + t.w - margem; ++i) n += diferenca(img.pixel(i, j), ref->pixel(i, j)) > 2;
  return n;
}

// A panel at a scale, its window showing nothing, no agent, on the sign-in screen.
struct Cena {
  explicit Cena(double escala = 1) {
    p.hwnd = &janela;
    p.escala = escala;
    p.f = fontesEm(escala);
    p.dep.agora = [] { return std::int64_t{1'700'000'000}; };
  }
  int n(double v) const { return px(v, p.escala); }

  // A text field with its frame at (x, y, w) units, shown unless said otherwise.
  Controle campo(int x, int y, int w, bool visivel = true) {
    const Controle c = janela.criarControle(plataforma::TipoControle::Campo, "", {});
    p.campos.push_back({c, x, y, w});
    janela.mostrar(c, visivel);
    return c;
  }
  Controle botao(int id, visualizador::estiloBotao estilo, std::uint32_t fundo, std::string texto,
                 bool direita = false) {
    const Controle c = janela.criarControle(plataforma::TipoControle::Botao, texto, {});
    p.botoes[c] = {c, id, estilo, fundo, std::move(texto), direita};
    p.btn[id] = c;
    return c;
  }

  // The whole client area, 820 × 540 units.
  plataforma::Imagem painel() const {
    return pintada(n(visualizador::larguraPainel), n(visualizador::alturaPainel),
                   [&](visualizador::contexto& dc, int w, int h) { visualizador::pintar(p, dc, w, h); });
  }
  plataforma::Imagem lista(int w, int h) const {
    return pintada(w, h, [&](visualizador::contexto& dc, int lw, int lh) { visualizador::pintarLista(p, dc, lw, lh); });
  }

  JanelaFalsa janela;
  visualizador::painel p{visualizador::DependenciasPainel{}};
};

}  // namespace testes

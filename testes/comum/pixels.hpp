#pragma once
// Helpers for checking pictures pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

#include "plataforma/desenho.hpp"
#include "visualizador/janelas/kit_desenho.hpp"

namespace testes {

inline unsigned alfa(std::uint32_t p) { return p >> 24; }
inline unsigned canal(std::uint32_t p, int deslocamento) { return (p >> deslocamento) & 0xFF; }

// A picture painted by pintar on a transparent background.
inline plataforma::Imagem pintada(int w, int h, const visualizador::pintura& pintar) {
  auto img = visualizador::pintarImagem(w, h, pintar);
  EXPECT_TRUE(img.has_value());
  return std::move(*img);
}

// A paint pass of a window that fills its whole area with one colour.
inline void preencherArea(plataforma::AreaPintura& a, std::uint32_t cor) {
  auto img = plataforma::Imagem::criar(std::max(1, a.largura()), std::max(1, a.altura()));
  if (!img) return;
  {
    plataforma::Contexto c(*img);
    c.preencher(0, 0, img->largura(), img->altura(), cor);
  }
  a.copiar(*img);
}

// Fraction of the pixel (px, py) inside a shape, from 16 × 16 samples.
inline double cobertura(int px, int py, const std::function<bool(double, double)>& dentro) {
  constexpr int n = 16;
  int conta = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) conta += dentro(px + (i + 0.5) / n, py + (j + 0.5) / n);
  return static_cast<double>(conta) / (n * n);
}

// Premultiplied pixel of cor at coverage c over transparency.
inline std::uint32_t comCobertura(std::uint32_t cor, double c) {
  auto m = [c](unsigned v) { return static_cast<std::uint32_t>(v * c + 0.5); };
  return m(255) << 24 | m(cor >> 16 & 0xFF) << 16 | m(cor >> 8 & 0xFF) << 8 | m(cor & 0xFF);
}

// Largest difference of one channel between two pixels.
inline unsigned diferenca(std::uint32_t a, std::uint32_t b) {
  unsigned d = 0;
  for (int s = 0; s < 32; s += 8) d = std::max(d, static_cast<unsigned>(std::abs(int(canal(a, s)) - int(canal(b, s)))));
  return d;
}

// Every pixel of the picture against an expected pixel; reports the first few misses.
inline void compararPixels(const plataforma::Imagem& img, const std::function<std::uint32_t(int, int)>& esperado,
                           unsigned tolerancia) {
  int erros = 0;
  for (int y = 0; y < img.altura(); ++y)
    for (int x = 0; x < img.largura(); ++x) {
      const std::uint32_t e = esperado(x, y), v = img.pixel(x, y);
      if (diferenca(e, v) > tolerancia && erros++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << v << ", esperado " << e;
    }
  EXPECT_EQ(erros, 0);
}

// Wine's GDI+, which the Windows tests run on, fills shapes and places pictures without
// anti-aliasing, and rounds their edges its own way: a pixel within folgaDeBorda of an edge comes
// out wholly in or wholly out. There such a pixel is only held to lie between the colours on
// either side of the edges near it. On Linux the anti-aliased value is checked everywhere and
// edges land exactly.
#ifdef _WIN32
inline constexpr bool bordasSuavizadas = false;
inline constexpr int folgaDeBorda = 1;
#else
inline constexpr bool bordasSuavizadas = true;
inline constexpr int folgaDeBorda = 0;
#endif

// Every channel of p within the range the pixels lados span, give or take tolerancia.
inline bool entre(std::uint32_t p, const std::vector<std::uint32_t>& lados, unsigned tolerancia) {
  for (int s = 0; s < 32; s += 8) {
    unsigned menor = 255, maior = 0;
    for (std::uint32_t l : lados) menor = std::min(menor, canal(l, s)), maior = std::max(maior, canal(l, s));
    const unsigned v = canal(p, s);
    if (v + tolerancia < menor || v > maior + tolerancia) return false;
  }
  return true;
}

// What a pixel of a shape should be: its anti-aliased value, as exact coverage makes it, and
// where an edge crosses the pixel, the colours on either side of it.
struct PixelDeForma {
  std::uint32_t valor = 0;
  std::vector<std::uint32_t> lados;  // empty: no edge crosses the pixel
};

// Every pixel of a shape's picture against what it should be (see bordasSuavizadas).
inline void compararForma(const plataforma::Imagem& img, const std::function<PixelDeForma(int, int)>& esperado,
                          unsigned tolerancia) {
  const int w = img.largura(), h = img.altura();
  std::vector<PixelDeForma> grade;
  grade.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) grade.push_back(esperado(x, y));
  int erros = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const PixelDeForma& e = grade[static_cast<std::size_t>(y) * w + x];
      const std::uint32_t v = img.pixel(x, y);
      std::vector<std::uint32_t> lados;
      if (!bordasSuavizadas)
        for (int j = std::max(0, y - folgaDeBorda); j <= std::min(h - 1, y + folgaDeBorda); ++j)
          for (int i = std::max(0, x - folgaDeBorda); i <= std::min(w - 1, x + folgaDeBorda); ++i) {
            const auto& l = grade[static_cast<std::size_t>(j) * w + i].lados;
            lados.insert(lados.end(), l.begin(), l.end());
          }
      const bool certo = lados.empty() ? diferenca(e.valor, v) <= tolerancia : entre(v, lados, tolerancia);
      if (!certo && erros++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << v << ", esperado " << e.valor;
    }
  EXPECT_EQ(erros, 0);
}

// A shape in one colour: cor at the coverage c of the pixel, over transparency.
inline PixelDeForma formaDeCor(std::uint32_t cor, double c) {
  PixelDeForma p{comCobertura(cor, c), {}};
  if (c > 0 && c < 1) p.lados = {0, comCobertura(cor, 1)};
  return p;
}

// Bounding box of the pixels whose alpha passes limiar; vazio when none does.
struct Caixa {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
  bool vazio() const { return x1 < x0; }
  int largura() const { return x1 - x0 + 1; }
  int altura() const { return y1 - y0 + 1; }
};

inline Caixa tinta(const plataforma::Imagem& img, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1,
                   unsigned limiar = 96) {
  if (x1 < 0) x1 = img.largura() - 1;
  if (y1 < 0) y1 = img.altura() - 1;
  Caixa c{1 << 30, 1 << 30, -1, -1};
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (alfa(img.pixel(x, y)) >= limiar) {
        c.x0 = std::min(c.x0, x);
        c.y0 = std::min(c.y0, y);
        c.x1 = std::max(c.x1, x);
        c.y1 = std::max(c.y1, y);
      }
  if (c.x1 < 0) return Caixa{};
  return c;
}

}  // namespace testes

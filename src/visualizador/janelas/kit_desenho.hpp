#pragma once
// The drawing kit every self-drawn window uses: the palette, anti-aliased shapes, solid
// fills, text, fonts and the double-buffered paint pass. Coordinates and sizes are device
// pixels; callers scale their layout before calling.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/erro.hpp"
#include "plataforma/desenho.hpp"
#include "visualizador/paleta.hpp"

namespace visualizador {

// Text format flags for escrever, combined with |. Their values are those of the Windows
// DrawText flags they stand for.
constexpr unsigned dtCentro = 1;
constexpr unsigned dtDireita = 2;
constexpr unsigned dtMeio = 4;  // vertical centre, with dtUmaLinha only
constexpr unsigned dtQuebra = 16;
constexpr unsigned dtUmaLinha = 32;
constexpr unsigned dtSemPrefixo = 2048;  // always in effect: "&" is shown as itself
constexpr unsigned dtReticencias = 32768;

// What a paint pass draws on: the off-screen picture of the whole area.
using contexto = plataforma::Contexto;
// A font made by novaFonte; it lives until the process ends.
using fonte = const plataforma::Fonte*;
// A paint function: draws the whole area, largura × altura pixels.
using pintura = std::function<void(contexto& dc, int largura, int altura)>;

// Anti-aliased shapes on one context. Made by novoDesenho, released by fechar (or when it
// goes out of scope); after fechar its operations draw nothing.
class desenho {
 public:
  explicit desenho(contexto& dc) : g(&dc) {}
  desenho(desenho&& o) noexcept : g(o.g) { o.g = nullptr; }
  desenho& operator=(desenho&&) = delete;
  desenho(const desenho&) = delete;
  desenho& operator=(const desenho&) = delete;
  ~desenho() { fechar(); }

  // Filled rectangle with corners of radius raio; a radius that is not positive or does not
  // fit (2 × raio > w or h) gives square corners, never a smaller radius.
  void retangulo(double x, double y, double w, double h, double raio, std::uint32_t cor);
  // A rectangle in borda with, inset by espessura, a rectangle in fundo whose corners stay
  // concentric (radius raio − espessura).
  void cartao(double x, double y, double w, double h, double raio, double espessura, std::uint32_t fundo,
              std::uint32_t borda);
  // Filled disc whose bounding square has its corner at (x, y) and side diametro.
  void circulo(double x, double y, double diametro, std::uint32_t cor);
  // The picture scaled into the rectangle with a smooth filter; nothing when img is null.
  void imagem(const plataforma::Imagem* img, double x, double y, double w, double h);
  void fechar() { g = nullptr; }

  contexto* g;
};

desenho novoDesenho(contexto& dc);

// One paint pass of a window: paints the whole area into one off-screen picture of its
// size and copies that to the window once. An empty area draws nothing.
void pintarDuplo(plataforma::AreaPintura& hwnd, const pintura& pintar);

// Solid rectangle on whole pixels, not anti-aliased.
void preencher(contexto& dc, int x, int y, int w, int h, std::uint32_t cor);

// Text in the box (x, y, w, h) with the dt flags in formato; the box clips. A text holding
// a NUL draws nothing. A null font stands for a 12-pixel regular one.
void escrever(contexto& dc, fonte f, std::string_view s, int x, int y, int w, int h, std::uint32_t cor,
              unsigned formato);

// A font whose characters are px pixels high, of weight peso (100–900), face "Segoe UI" or
// the system's sans-serif. Made once by its user and kept for the life of the process.
fonte novaFonte(int px, int peso);

// Paints without any window, into a picture in memory.
[[nodiscard]] base::Resultado<plataforma::Imagem> pintarImagem(int largura, int altura, const pintura& pintar);

}  // namespace visualizador

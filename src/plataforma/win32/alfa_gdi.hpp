#pragma once
// GDI draws on a 32-bit DIB as if it had no alpha: the fourth byte of every pixel it touches is
// left at 0. These put it right afterwards, so that a picture stays premultiplied BGRA.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plataforma/win32/desenho_win32.hpp"

namespace plataforma {

// The box (x, y, w, h) within a largura × altura picture; empty (left ≥ right or top ≥ bottom)
// when they do not meet. Wide arithmetic: x + w may not fit an int.
inline RECT recorte(int x, int y, int w, int h, int largura, int altura) {
  const auto limita = [](long long v, int maximo) { return static_cast<LONG>(std::clamp<long long>(v, 0, maximo)); };
  return RECT{limita(x, largura), limita(y, altura), limita(static_cast<long long>(x) + w, largura),
              limita(static_cast<long long>(y) + h, altura)};
}

inline std::uint8_t* pixelEm(const Imagem::Nativa& n, LONG x, LONG y) {
  return n.bits + (static_cast<std::size_t>(y) * static_cast<std::size_t>(n.largura) + static_cast<std::size_t>(x)) * 4;
}

// Every pixel of r made opaque: for a region GDI has just painted over entirely.
inline void tornarOpaco(const Imagem::Nativa& n, const RECT& r) {
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) pixelEm(n, x, y)[3] = 0xFF;
}

// The alpha bytes of r, row by row.
inline std::vector<std::uint8_t> alfasDe(const Imagem::Nativa& n, const RECT& r) {
  std::vector<std::uint8_t> a;
  a.reserve(static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top));
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) a.push_back(pixelEm(n, x, y)[3]);
  return a;
}

inline bool todosOpacos(const std::vector<std::uint8_t>& alfas) {
  return std::all_of(alfas.begin(), alfas.end(), [](std::uint8_t a) { return a == 0xFF; });
}

// After GDI blended an opaque colour into r with the given coverage per pixel (0–255, row by
// row), alfas being r's alpha bytes from before: the colour GDI left is already the premultiplied
// "over" of it (GDI blends the stored bytes as they are), so only the alpha is made, by the same
// rule, and the colour kept within it.
inline void comporAlfa(const Imagem::Nativa& n, const RECT& r, const std::vector<std::uint8_t>& alfas,
                       const std::vector<std::uint8_t>& cobertura) {
  std::size_t i = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x, ++i) {
      std::uint8_t* p = pixelEm(n, x, y);
      const unsigned c = cobertura[i], antes = alfas[i];
      const auto a = static_cast<std::uint8_t>(c + (antes * (255 - c) + 127) / 255);
      p[3] = a;
      for (int k = 0; k < 3; ++k) p[k] = std::min(p[k], a);
    }
}

}  // namespace plataforma

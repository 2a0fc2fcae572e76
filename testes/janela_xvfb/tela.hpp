#pragma once
// A window's client area on the screen compared with the picture it should show stretched over it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comum/xvfb.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/sessao/quadro.hpp"

namespace testes {

// A picture as the session holds it: blue, green, red, alpha; rows top-down.
struct Copia {
  std::vector<std::uint8_t> bgra;
  int largura = 0, altura = 0;
};

// The session's latest picture, copied under its lock.
inline Copia copiar(visualizador::quadro& q) {
  std::lock_guard t(q.mu);
  return {{q.bgra.begin(), q.bgra.end()}, q.largura, q.altura};
}

// A PNG file as such a picture; empty when it does not decode.
inline Copia copiaDoPNG(const std::string& arquivo) {
  auto img = visualizador::decodificarPNG(base::visao(lerArquivo(arquivo)));
  if (!img || img->largura() <= 0) return {};
  Copia c{{}, img->largura(), img->altura()};
  c.bgra.resize(static_cast<std::size_t>(c.largura) * c.altura * 4);
  for (int y = 0; y < c.altura; ++y)
    for (int x = 0; x < c.largura; ++x) {
      const std::uint32_t p = img->pixel(x, y);
      std::uint8_t* d = &c.bgra[(static_cast<std::size_t>(y) * c.largura + x) * 4];
      d[0] = p & 0xff, d[1] = (p >> 8) & 0xff, d[2] = (p >> 16) & 0xff, d[3] = p >> 24;
    }
  return c;
}

// The first visible window whose title matches the pattern, once one is there; empty if none
// comes.
inline std::string esperarJanela(const Xvfb& x, const std::string& padrao) {
  std::string janela;
  esperarAte([&] {
    auto s = x.rodar({"xdotool", "search", "--onlyvisible", "--name", padrao});
    janela = s.status == 0 ? s.texto.substr(0, s.texto.find('\n')) : "";
    return !janela.empty();
  });
  return janela;
}

// The colour at the middle of the window's client area, 0xRRGGBB; -1 when no screenshot.
inline long corNoMeio(const Xvfb& x, const std::string& janela, const std::string& arquivo) {
  if (x.rodar({"import", "-window", janela, "png:" + arquivo}).status != 0) return -1;
  auto img = visualizador::decodificarPNG(base::visao(lerArquivo(arquivo)));
  if (!img) return -1;
  return img->pixel(img->largura() / 2, img->altura() / 2) & 0xFFFFFF;
}

// Whether a colour read off the screen is the expected one, give or take the JPEG's rounding.
inline bool perto(long cor, long esperada) {
  if (cor < 0) return false;
  for (int d = 0; d < 24; d += 8)
    if (std::abs(((cor >> d) & 0xFF) - ((esperada >> d) & 0xFF)) > 24) return false;
  return true;
}

// A screenshot of the window compared, on a grid of points, with the picture stretched to the
// client size. Empty when it matches; else why not.
inline std::string conferirTela(const Xvfb& x, const std::string& janela, const Copia& f, int cl, int ca,
                                const std::string& arquivo) {
  auto s = x.rodar({"import", "-window", janela, "png:" + arquivo});
  if (s.status != 0) return "import: " + s.texto;
  auto img = visualizador::decodificarPNG(base::visao(lerArquivo(arquivo)));
  if (!img) return "png: " + img.error().texto;
  if (img->largura() != cl || img->altura() != ca)
    return "tamanho " + std::to_string(img->largura()) + "x" + std::to_string(img->altura());
  if (f.largura <= 0) return "sem quadro";
  constexpr int passos = 24;
  constexpr int tolerancia = 48;  // the filter blends neighbours; text edges differ most
  int iguais = 0, total = 0;
  std::string primeiraDiferenca, bordaDiferente;
  for (int gy = 0; gy <= passos; ++gy)
    for (int gx = 0; gx <= passos; ++gx) {
      const int px = gx * (cl - 1) / passos, py = gy * (ca - 1) / passos;
      const int sx = std::min(f.largura - 1, static_cast<int>((px + 0.5) * f.largura / cl));
      const int sy = std::min(f.altura - 1, static_cast<int>((py + 0.5) * f.altura / ca));
      const std::uint8_t* p = &f.bgra[(static_cast<std::size_t>(sy) * f.largura + sx) * 4];
      const std::uint32_t t = img->pixel(px, py);
      const int dr = std::abs(static_cast<int>((t >> 16) & 0xff) - p[2]);
      const int dg = std::abs(static_cast<int>((t >> 8) & 0xff) - p[1]);
      const int db = std::abs(static_cast<int>(t & 0xff) - p[0]);
      ++total;
      const bool igual = dr <= tolerancia && dg <= tolerancia && db <= tolerancia;
      const std::string onde = "(" + std::to_string(px) + "," + std::to_string(py) + ")";
      if (igual)
        ++iguais;
      else if (primeiraDiferenca.empty())
        primeiraDiferenca = onde;
      // The rim shows letterbox bars or an unstretched picture at once.
      if (!igual && (gx == 0 || gy == 0 || gx == passos || gy == passos) && bordaDiferente.empty())
        bordaDiferente = onde;
    }
  if (!bordaDiferente.empty()) return "borda diferente em " + bordaDiferente;
  // The agent's clock and counter change between the copy and the screenshot: most points, not all.
  if (iguais * 10 < total * 9)
    return std::to_string(iguais) + " de " + std::to_string(total) + " pontos iguais; primeiro diferente em " +
           primeiraDiferenca;
  return "";
}

}  // namespace testes

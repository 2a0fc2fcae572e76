// Screen pictures from a peer: decodificarJPEG over arbitrary bytes, and over a valid picture
// with bytes overwritten where the input says (so headers announcing pictures far larger than
// their data come up at once). Bad input must give an error, never a crash, and a picture that
// decodes holds exactly its width times its height in pixels.
#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../testes/comum/jpeg.hpp"
#include "visualizador/sessao/imagem.hpp"

namespace {

const base::Bytes& imagemValida() {
  static const base::Bytes b = [] {
    std::vector<std::uint8_t> px(32 * 24 * 3);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 7);
    return testes::codificarJpeg(px, 32, 24, TJSAMP_420, 75);
  }();
  return b;
}

void decodificar(base::Visao v) {
  auto img = visualizador::decodificarJPEG(v);
  if (img && img->bgra.size() != std::size_t(img->largura) * std::size_t(img->altura) * 4) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  decodificar(base::Visao(dados, tamanho));
  // Pairs of (position, byte) written over the valid picture.
  base::Bytes j = imagemValida();
  for (std::size_t i = 0; i + 1 < tamanho && i < 64; i += 2) j[dados[i] % j.size()] = dados[i + 1];
  decodificar(j);
  return 0;
}

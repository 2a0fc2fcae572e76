#pragma once
// JPEG pictures made from pixels on the spot, so that tests, benchmarks and fuzz targets carry
// no picture files, and the screen-frame payload that carries one.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.hpp"

namespace testes {

// `rgb` holds largura × altura pixels of red, green and blue, rows top to bottom. `amostragem`
// is TurboJPEG's chroma subsampling (TJSAMP_*), `opcoes` its flags (TJFLAG_*). Empty when the
// encoder fails.
inline base::Bytes codificarJpeg(const std::vector<std::uint8_t>& rgb, int largura, int altura, int amostragem,
                                 int qualidade, int opcoes = 0) {
  std::unique_ptr<void, int (*)(void*)> tj(tjInitCompress(), tjDestroy);
  unsigned char* saida = nullptr;
  unsigned long tamanho = 0;
  if (!tj || tjCompress2(tj.get(), rgb.data(), largura, 0, altura, TJPF_RGB, &saida, &tamanho, amostragem, qualidade,
                         opcoes) != 0) {
    tjFree(saida);
    return {};
  }
  base::Bytes jpeg(saida, saida + tamanho);
  tjFree(saida);
  return jpeg;
}

// A picture of one colour.
inline base::Bytes jpegLiso(int largura, int altura, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(largura) * altura * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  return codificarJpeg(rgb, largura, altura, TJSAMP_444, 95);
}

// The TipoQuadro payload: width and height (big-endian), then the JPEG.
inline base::Bytes cargaDeQuadro(std::uint16_t largura, std::uint16_t altura, const base::Bytes& jpeg) {
  base::Bytes b(4 + jpeg.size());
  b[0] = std::uint8_t(largura >> 8), b[1] = std::uint8_t(largura);
  b[2] = std::uint8_t(altura >> 8), b[3] = std::uint8_t(altura);
  std::copy(jpeg.begin(), jpeg.end(), b.begin() + 4);
  return b;
}

}  // namespace testes

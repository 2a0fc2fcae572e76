#pragma once
// Decoded screen pictures: JPEG in, PNG out.
#include <cstdint>
#include <string>

#include "base/bytes.hpp"
#include "base/erro.hpp"

namespace visualizador {

// Pixels of 4 bytes in the order blue, green, red, alpha (alpha opaque), rows top to bottom, no gap.
struct ImagemBGRA {
  int largura = 0;
  int altura = 0;
  base::Bytes bgra;
};

// Decodes straight into the kept pixel order. A picture that does not decode: the decoder's text.
base::Resultado<ImagemBGRA> decodificarJPEG(base::Visao jpeg);
// Writes `img` as a PNG file (created or truncated, ordinary permissions).
base::Vazio gravarPNG(const std::string& caminho, const ImagemBGRA& img);

}  // namespace visualizador

#pragma once
// The brand: the image built into the executable, decoded once, and the windows' icons.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "plataforma/desenho.hpp"
#include "plataforma/marca.hpp"

namespace visualizador {

// The brand image, a PNG built into the executable.
extern const std::uint8_t simboloPNG[];
extern const std::size_t simboloPNGTamanho;

// Decodes a PNG file into a premultiplied BGRA picture; fully transparent pixels are 0.
[[nodiscard]] base::Resultado<plataforma::Imagem> decodificarPNG(base::Visao png);

// The decoded brand image, made at the first call of any thread; null for good when it
// does not decode.
const plataforma::Imagem* logo();
// How often the brand image has been decoded in this process (0 or 1).
int decodificacoesDoLogo();

// A square icon of the brand, tamanho pixels a side, transparent where the image is;
// null without a brand image or for a side that is not positive or too large.
std::unique_ptr<plataforma::Imagem> iconeDoLogo(int tamanho);

// The sides of the large and the small window icon at a DPI scale: 32 and 16 times the
// scale, truncated.
struct TamanhosIcone {
  int grande;
  int pequeno;
};
TamanhosIcone tamanhosDosIcones(double escala);

// Gives a top-level window the brand's icons for its scale and, where the window system
// has them, caption colours corNoite with white text.
void aplicarMarca(plataforma::JanelaNativa* hwnd, double escala);

}  // namespace visualizador

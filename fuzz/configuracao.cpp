// The settings file as another program (or a damaged disk) may leave it: whatever the text, the
// map read back is what the next save writes, and writing it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "visualizador/configuracao.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  auto mapa = visualizador::lerImpressoes(texto);
  auto escrito = visualizador::textoImpressoes(mapa);
  if (escrito.empty() || escrito.back() == '\n') __builtin_trap();
  if (visualizador::lerImpressoes(escrito) != mapa) __builtin_trap();
  return 0;
}

#pragma once
// The latest decoded screen picture, shared by the receive thread and the window thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/bytes.hpp"
#include "visualizador/sessao/imagem.hpp"

namespace visualizador {

struct quadro {
  std::mutex mu;  // guards the four fields below; never held together with conexao::mu
  Pixels bgra;    // largura × altura pixels, blue, green, red, alpha; empty before the first frame
  int largura = 0;
  int altura = 0;
  std::uint64_t versao = 0;  // one more at every picture stored

  // The window's client area in device pixels, as the window last reported it: pictures much
  // larger are decoded smaller.
  std::atomic<int> alvoLargura{0};
  std::atomic<int> alvoAltura{0};
};

// Installs a freshly decoded picture and returns the buffer it replaces, for the next decode. A
// painter reads the held picture only under mu, so once the swap is done nobody else reads the
// old one; the receive thread waits only for the swap.
[[nodiscard]] Pixels guardar(quadro& q, ImagemBGRA&& img);

// Calls `pintar` under q.mu with the held picture and its version, and not at all while no
// picture of at least one pixel is held (before the first frame, or after a 0 × 0 one): the
// window then paints nothing.
void comQuadro(
    quadro& q,
    const std::function<void(const std::uint8_t* bgra, int largura, int altura, std::uint64_t versao)>& pintar);

}  // namespace visualizador

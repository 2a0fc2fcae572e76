#pragma once
// A paint destination in memory for benchmarks of whole paint passes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "plataforma/desenho.hpp"

namespace testes {

// Stands for the window: the finished picture is copied into its own memory once per pass.
class TelaEmMemoria final : public plataforma::AreaPintura {
 public:
  TelaEmMemoria(int w, int h) : w_(w), h_(h), tela_(4 * static_cast<std::size_t>(w) * h) {}
  int largura() const override { return w_; }
  int altura() const override { return h_; }
  void copiar(const plataforma::Imagem& q) override { std::memcpy(tela_.data(), q.pixels(), tela_.size()); }

 private:
  int w_, h_;
  std::vector<std::uint8_t> tela_;
};

}  // namespace testes

#pragma once
// Small JPEG pictures of one colour, made here so that tests carry no picture files.
#include <turbojpeg.h>

#include <cstdint>
#include <memory>

#include "base/bytes.hpp"

namespace teste {

inline base::Bytes jpegLiso(int largura, int altura, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::unique_ptr<void, int (*)(void*)> tj(tjInitCompress(), tjDestroy);
  base::Bytes rgb(static_cast<std::size_t>(largura) * altura * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  unsigned char* saida = nullptr;
  unsigned long tamanho = 0;
  if (tjCompress2(tj.get(), rgb.data(), largura, 0, altura, TJPF_RGB, &saida, &tamanho, TJSAMP_444, 95, 0) != 0)
    return {};
  base::Bytes jpeg(saida, saida + tamanho);
  tjFree(saida);
  return jpeg;
}

}  // namespace teste

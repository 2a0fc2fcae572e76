#pragma once
// Decoded screen pictures: JPEG in, PNG out.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/erro.hpp"

namespace visualizador {

// Memory for pictures. A screen-sized block is aligned to, and asks the kernel for, 2 MiB
// pages: mapped in 4 KiB pages, a first 8 MiB picture takes some two thousand page faults,
// which on a virtual machine cost tens of milliseconds; in large pages, under one.
void* reservarPixels(std::size_t bytes);
void liberarPixels(void* p, std::size_t bytes) noexcept;

// An allocator that leaves new elements uninitialised: a decoder overwrites every byte, and
// zeroing 8 MiB per full-screen frame first costs about a tenth of the decode.
template <class T>
struct SemZerar : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = SemZerar<U>;
  };
  SemZerar() = default;
  template <class U>
  SemZerar(const SemZerar<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(reservarPixels(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { liberarPixels(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using Pixels = std::vector<std::uint8_t, SemZerar<std::uint8_t>>;

// Pixels of 4 bytes in the order blue, green, red, alpha (alpha opaque), rows top to bottom, no gap.
struct ImagemBGRA {
  int largura = 0;
  int altura = 0;
  Pixels bgra;
};

// Readies this thread for its first decode: its decompressor made, and the memory of a
// full-HD picture mapped and kept for it.
void prepararDecodificacao();

// The smallest size a picture is wanted at (the window's client area in device pixels); 0 × 0:
// its own size.
struct TamanhoAlvo {
  int largura = 0;
  int altura = 0;
};

// Decodes straight into the kept pixel order, into reuso's memory when it is large enough (a
// stream of frames thus cycles two buffers instead of allocating one per frame). A picture about
// twice the target's size or more is decoded at a half, a quarter or an eighth of its size, the
// smallest that still covers the target or nearly (seven eighths of it): the decoder's scaling
// costs less than a full decode, and averages the pixels it drops. A picture that does not
// decode: the decoder's text. `seguir`, when given, is asked before each strip of rows (and
// through the reading of a picture of several scans) whether the picture is still wanted; once it
// says no, the decode ends at once with an error.
[[nodiscard]] base::Resultado<ImagemBGRA> decodificarJPEG(base::Visao jpeg, Pixels reuso = {}, TamanhoAlvo alvo = {},
                                                          const std::function<bool()>& seguir = {});
// Writes `img` as a PNG file (created or truncated, ordinary permissions).
[[nodiscard]] base::Vazio gravarPNG(const std::string& caminho, const ImagemBGRA& img);

}  // namespace visualizador

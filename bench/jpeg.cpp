// Decoding a 1920x1080 screen frame: the viewer's own path against TurboJPEG alone.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <vector>

#include "../testes/comum/jpeg.hpp"
#include "visualizador/sessao/imagem.hpp"

namespace {

// A busy picture, so the decoder has real work: gradients and stripes.
base::Bytes quadroHD() {
  const int w = 1920, h = 1080;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = std::uint8_t(x * 255 / w);
      p[1] = std::uint8_t(y * 255 / h);
      p[2] = std::uint8_t(((x / 7) ^ (y / 5)) & 0xFF);
    }
  return testes::codificarJpeg(px, w, h, TJSAMP_420, 75);
}

const base::Bytes& jpeg() {
  static const base::Bytes j = quadroHD();
  return j;
}

void CaminhoDoVisualizador(benchmark::State& s) {
  for (auto _ : s) {
    auto img = visualizador::decodificarJPEG(jpeg());
    benchmark::DoNotOptimize(img);
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations()) * 1920 * 1080 * 4);
}

void SoTurboJPEG(benchmark::State& s) {
  tjhandle tj = tjInitDecompress();
  std::vector<std::uint8_t> destino(1920 * 1080 * 4);
  for (auto _ : s) {
    tjDecompress2(tj, jpeg().data(), jpeg().size(), destino.data(), 1920, 1920 * 4, 1080, TJPF_BGRA, TJFLAG_FASTDCT);
    benchmark::DoNotOptimize(destino.data());
  }
  tjDestroy(tj);
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations()) * 1920 * 1080 * 4);
}

BENCHMARK(CaminhoDoVisualizador)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(SoTurboJPEG)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

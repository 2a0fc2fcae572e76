// The drawing backend's primitives one by one, on a picture the size of the panel's client area:
// what a paint pass is made of, on each system.
#include <benchmark/benchmark.h>

#include <functional>

#include "plataforma/desenho.hpp"

namespace {

using plataforma::Contexto;
using plataforma::Fonte;
using plataforma::Imagem;

constexpr int largura = 820, altura = 540;

void Criar(benchmark::State& s) {
  for (auto _ : s) {
    auto i = Imagem::criar(largura, altura);
    benchmark::DoNotOptimize(i);
  }
}

void AbrirContexto(benchmark::State& s) {
  auto i = Imagem::criar(largura, altura);
  for (auto _ : s) Contexto dc(*i);
}

// One primitive drawn again and again on the same picture, opaque white or left transparent.
void Primitiva(benchmark::State& s, bool opaca, std::function<void(Contexto&, const Fonte&)> desenhar) {
  auto i = Imagem::criar(largura, altura);
  Contexto dc(*i);
  if (opaca) dc.preencher(0, 0, largura, altura, 0xFFFFFF);
  const Fonte f(13, 400);
  for (auto _ : s) desenhar(dc, f);
}

const auto preencher = [](Contexto& dc, const Fonte&) { dc.preencher(10, 10, 200, 40, 0x336699); };
const auto botao = [](Contexto& dc, const Fonte&) { dc.retanguloArredondado(10, 10, 200, 40, 8, 0x336699); };
const auto reto = [](Contexto& dc, const Fonte&) { dc.retanguloArredondado(10, 10, 200, 40, 0, 0x336699); };
const auto cartao = [](Contexto& dc, const Fonte&) { dc.retanguloArredondado(10, 10, 780, 500, 12, 0x336699); };
const auto cartaoFracionario = [](Contexto& dc, const Fonte&) {
  dc.retanguloArredondado(10.5, 10.5, 780, 500, 15, 0x336699);
};
const auto bolinha = [](Contexto& dc, const Fonte&) { dc.elipse(10, 10, 10, 10, 0x336699); };
const auto texto = [](Contexto& dc, const Fonte& f) {
  dc.texto(f, "Computador 12 & cia", 10, 10, 300, 20, 0x202020, {});
};
const auto botaoETexto = [](Contexto& dc, const Fonte& f) {
  botao(dc, f);
  texto(dc, f);
};

}  // namespace

BENCHMARK(Criar)->Unit(benchmark::kMicrosecond);
BENCHMARK(AbrirContexto)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, preencher, false, preencher)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, botao, false, botao)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, reto, false, reto)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, cartao, false, cartao)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, cartaoFracionario, false, cartaoFracionario)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, bolinha, false, bolinha)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, textoSobreOpaco, true, texto)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, textoSobreTransparente, false, texto)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Primitiva, botaoETexto, true, botaoETexto)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// Time of one full paint pass of a panel-sized window (820 × 540 at scale 1): fills, the brand
// image, a dozen cards, thirty texts, through pintarDuplo into a window's copy.
// Prints milliseconds per pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tela_em_memoria.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/logo.hpp"

namespace {

using namespace visualizador;
using testes::TelaEmMemoria;

struct Fontes {
  fonte pequena, secao, nome, titulo, marca, id;
};

void passada(contexto& dc, int w, int h, double s, const Fontes& f) {
  auto n = [s](double v) { return static_cast<int>(v * s + 0.5); };
  preencher(dc, 0, 0, w, h, corGelo);
  preencher(dc, 0, 0, n(260), h, corNoite);
  desenho g = novoDesenho(dc);
  g.imagem(logo(), 22 * s, 24 * s, 46 * s, 46 * s);
  g.circulo(25 * s, 271 * s, 10 * s, corVerde);
  for (int i = 0; i < 4; ++i) g.cartao(292 * s, (96 + 110 * i) * s, 496 * s, 100 * s, 10 * s, s, corBranco, corLinha);
  for (int i = 0; i < 6; ++i)
    g.cartao((312 + 230 * (i % 2)) * s, (132 + 70 * (i / 2)) * s, 220 * s, 38 * s, 8 * s, (i == 0 ? 2 : 1) * s,
             corBranco, i == 0 ? corAzul : corLinha);
  g.retangulo(312 * s, 440 * s, 220 * s, 38 * s, 8 * s, corAzul);
  g.retangulo(542 * s, 440 * s, 220 * s, 38 * s, 8 * s, corCiano);
  g.fechar();
  escrever(dc, f.marca, "Tavel Quimora", n(80), n(26), n(170), n(26), corBranco, dtUmaLinha);
  escrever(dc, f.pequena, "Veltrano", n(80), n(52), n(170), n(20), corCiano, dtUmaLinha);
  escrever(dc, f.secao, "ESTE COMPUTADOR", n(24), n(112), n(212), n(16), corCinzaClaro, dtUmaLinha);
  escrever(dc, f.id, "123 456 789", n(24), n(154), n(222), n(36), corBranco, dtUmaLinha);
  escrever(dc, f.titulo, "Meus computadores", n(292), n(28), n(366), n(34), corNoite, dtUmaLinha);
  escrever(dc, f.pequena, "alguem@exemplo.com.br", n(292), n(64), n(496), n(20), corCinza, dtUmaLinha | dtReticencias);
  escrever(dc, f.pequena, "Em branco, usa o servidor da Veltrano (localhost:7070). Trocar o servidor sai da conta.",
           n(24), n(292), n(216), n(36), corCinzaClaro, dtQuebra | dtReticencias);
  for (int i = 0; i < 23; ++i) {
    const std::string t = "Computador número " + std::to_string(i + 1) + " & cia";
    escrever(dc, i % 2 ? f.pequena : f.nome, t, n(312 + 230 * (i % 2)), n(100 + 18 * i), n(210), n(18),
             i % 3 ? corNoite : corCinza, dtUmaLinha | (i % 4 == 0 ? dtCentro | dtMeio : 0u));
  }
}

double medir(double escala, int passadas) {
  const int w = static_cast<int>(820 * escala + 0.5), h = static_cast<int>(540 * escala + 0.5);
  auto n = [escala](double v) { return static_cast<int>(v * escala + 0.5); };
  const Fontes f{novaFonte(n(13), 400), novaFonte(n(11), 700), novaFonte(n(15), 600),
                 novaFonte(n(22), 600), novaFonte(n(18), 600), novaFonte(n(26), 600)};
  TelaEmMemoria tela(w, h);
  auto pintar = [&](contexto& dc, int pw, int ph) { passada(dc, pw, ph, escala, f); };
  for (int i = 0; i < 5; ++i) pintarDuplo(tela, pintar);  // fonts and glyph caches warm up
  std::vector<double> ms;
  for (int i = 0; i < passadas; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    pintarDuplo(tela, pintar);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  double soma = 0;
  for (double v : ms) soma += v;
  std::printf("escala %.2f  %dx%d  passadas %d  mediana %.3f ms  média %.3f ms  p90 %.3f ms\n", escala, w, h, passadas,
              ms[ms.size() / 2], soma / ms.size(), ms[ms.size() * 9 / 10]);
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int passadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  medir(1.0, passadas);
  medir(1.5, passadas);
  return 0;
}

#include "visualizador/janelas/kit_desenho.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

namespace visualizador {

void desenho::retangulo(double x, double y, double w, double h, double raio, std::uint32_t cor) {
  if (!g) return;
  const double d = 2 * raio;
  const bool arredondado = raio > 0 && d <= w && d <= h;
  g->retanguloArredondado(x, y, w, h, arredondado ? raio : 0, cor);
}

void desenho::cartao(double x, double y, double w, double h, double raio, double espessura, std::uint32_t fundo,
                     std::uint32_t borda) {
  retangulo(x, y, w, h, raio, borda);
  const double e = espessura;
  retangulo(x + e, y + e, w - 2 * e, h - 2 * e, raio - e, fundo);
}

void desenho::circulo(double x, double y, double diametro, std::uint32_t cor) {
  if (g) g->elipse(x, y, diametro, diametro, cor);
}

void desenho::imagem(const plataforma::Imagem* img, double x, double y, double w, double h) {
  if (g && img) g->imagem(*img, x, y, w, h);
}

desenho novoDesenho(contexto& dc) { return desenho(dc); }

namespace {

// Paint buffers kept from one pass to the next on the thread that paints: a pass reuses one of
// its size instead of taking fresh memory from the system each time, whose first touch costs
// more than the pass's drawing under some systems. Most recently used first.
constexpr std::size_t buffersGuardados = 8;

plataforma::Imagem* bufferLimpo(int w, int h) {
  thread_local std::list<plataforma::Imagem> guardados;
  auto it = std::find_if(guardados.begin(), guardados.end(),
                         [&](const plataforma::Imagem& i) { return i.largura() == w && i.altura() == h; });
  if (it == guardados.end()) {
    auto nova = plataforma::Imagem::criar(w, h);
    if (!nova) return nullptr;
    guardados.push_front(std::move(*nova));
    if (guardados.size() > buffersGuardados) guardados.pop_back();
    return &guardados.front();  // new pictures are transparent already
  }
  guardados.splice(guardados.begin(), guardados, it);
  plataforma::Imagem& i = guardados.front();
  std::memset(i.pixels(), 0, i.passo() * static_cast<std::size_t>(h));
  i.marcarAlterada();
  return &i;
}

}  // namespace

void pintarDuplo(plataforma::AreaPintura& hwnd, const pintura& pintar) {
  const int w = hwnd.largura();
  const int h = hwnd.altura();
  if (w <= 0 || h <= 0) return;
  plataforma::Imagem* imagem = bufferLimpo(w, h);
  if (!imagem) return;  // nothing reaches the screen rather than a partial picture
  {
    contexto dc(*imagem);
    if (pintar) pintar(dc, w, h);
  }
  hwnd.copiar(*imagem);
}

void preencher(contexto& dc, int x, int y, int w, int h, std::uint32_t cor) { dc.preencher(x, y, w, h, cor); }

void escrever(contexto& dc, fonte f, std::string_view s, int x, int y, int w, int h, std::uint32_t cor,
              unsigned formato) {
  static const plataforma::Fonte padrao(12, 400);
  plataforma::FormatoTexto ft;
  if (formato & dtCentro)
    ft.alinhamento = plataforma::Alinhamento::Centro;
  else if (formato & dtDireita)
    ft.alinhamento = plataforma::Alinhamento::Direita;
  ft.umaLinha = formato & dtUmaLinha;
  ft.meio = formato & dtMeio;
  ft.quebra = formato & dtQuebra;
  ft.reticencias = formato & dtReticencias;
  dc.texto(f ? *f : padrao, s, x, y, w, h, cor, ft);
}

fonte novaFonte(int px, int peso) {
  // Fonts live as long as the process; keeping them here keeps them reachable, too.
  static std::mutex mu;
  static std::deque<std::unique_ptr<plataforma::Fonte>> fontes;
  std::lock_guard trava(mu);
  fontes.push_back(std::make_unique<plataforma::Fonte>(px, peso));
  return fontes.back().get();
}

base::Resultado<plataforma::Imagem> pintarImagem(int largura, int altura, const pintura& pintar) {
  auto imagem = plataforma::Imagem::criar(largura, altura);
  if (!imagem) return base::falha(imagem.error());
  {
    contexto dc(*imagem);
    if (pintar) pintar(dc, largura, altura);
  }
  return imagem;
}

}  // namespace visualizador

#include "tela.hpp"

#include <cmath>
#include <ctime>

#if defined(__SANITIZE_THREAD__)
// Cairo recycles contexts and patterns through lock-free pools built on its own atomic operations,
// which the thread sanitizer cannot see inside the uninstrumented library; each session draws on
// its own context and surfaces, so the reports inside libcairo are about those pools only.
extern "C" const char* __tsan_default_suppressions() { return "race:libcairo.so\n"; }
#endif
#if defined(__SANITIZE_ADDRESS__)
// Fontconfig, loaded by Cairo's text, keeps its configuration until the process ends by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace agente {

base::Resultado<std::unique_ptr<Tela>> Tela::criar(int largura, int altura, int qualidade) {
  if (largura < 16 || altura < 16 || largura > 8192 || altura > 8192)
    return base::falha("tamanho de tela fora do intervalo (16 a 8192)");
  std::unique_ptr<Tela> t(new Tela(largura, altura, qualidade));
  t->fundo_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, largura, altura);
  t->imagem_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, largura, altura);
  if (cairo_surface_status(t->fundo_) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(t->imagem_) != CAIRO_STATUS_SUCCESS)
    return base::falha("cairo: não consegui criar a imagem");
  t->jpeg_ = tjInitCompress();
  if (!t->jpeg_) return base::falha("turbojpeg: não consegui iniciar o codificador");
  t->capacidade_ = tjBufSize(largura, altura, TJSAMP_420);
  t->saida_ = tjAlloc(static_cast<int>(t->capacidade_));
  if (!t->saida_) return base::falha("turbojpeg: sem memória");

  // The desktop: a vertical gradient, a few windows and a task bar.
  cairo_t* cr = cairo_create(t->fundo_);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, altura);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.05, 0.27, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.02, 0.10, 0.25);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  const double janelas[][4] = {{0.06, 0.10, 0.40, 0.45}, {0.52, 0.18, 0.40, 0.50}, {0.20, 0.60, 0.30, 0.25}};
  const double cores[][3] = {{0.93, 0.93, 0.95}, {0.98, 0.96, 0.88}, {0.88, 0.95, 0.90}};
  for (int i = 0; i < 3; ++i) {
    double x = janelas[i][0] * largura, y = janelas[i][1] * altura, w = janelas[i][2] * largura,
           h = janelas[i][3] * altura;
    cairo_set_source_rgb(cr, cores[i][0], cores[i][1], cores[i][2]);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.15, 0.35, 0.65);
    cairo_rectangle(cr, x, y, w, std::max(8.0, altura * 0.03));
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.65);
    for (double ly = y + altura * 0.06; ly < y + h - 6; ly += std::max(6.0, altura * 0.025)) {
      cairo_rectangle(cr, x + w * 0.05, ly, w * (0.5 + 0.4 * std::fmod(ly * 0.37, 1.0)), 2);
      cairo_fill(cr);
    }
  }
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
  cairo_rectangle(cr, 0, altura - std::max(12.0, altura * 0.04), largura, std::max(12.0, altura * 0.04));
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(t->fundo_);
  return t;
}

Tela::~Tela() {
  if (saida_) tjFree(saida_);
  if (jpeg_) tjDestroy(jpeg_);
  if (imagem_) cairo_surface_destroy(imagem_);
  if (fundo_) cairo_surface_destroy(fundo_);
}

void Tela::desenhar(const EstadoTela& e) {
  cairo_t* cr = cairo_create(imagem_);
  cairo_set_source_surface(cr, fundo_, 0, 0);
  cairo_paint(cr);

  double corpo = std::max(10.0, altura_ / 14.0);
  char relogio[16];
  std::time_t agora = std::time(nullptr);
  std::tm local{};
  localtime_r(&agora, &local);
  std::strftime(relogio, sizeof relogio, "%H:%M:%S", &local);
  std::string linhas[3] = {relogio, "quadro " + std::to_string(e.numero) + "  computador " + e.id,
                           "teclas: " + e.teclas};
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (int i = 0; i < 3; ++i) {
    cairo_set_font_size(cr, i == 0 ? corpo * 1.6 : corpo * 0.6);
    cairo_move_to(cr, largura_ * 0.06, altura_ * 0.08 + i * corpo * 1.1 + corpo);
    cairo_show_text(cr, linhas[i].c_str());
  }

  // The pointer: an arrow with its tip at the last position the viewer sent.
  double s = std::max(8.0, altura_ / 40.0);
  double x = e.cursorX, y = e.cursorY;
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x, y + s * 1.6);
  cairo_line_to(cr, x + s * 0.45, y + s * 1.2);
  cairo_line_to(cr, x + s * 1.1, y + s * 1.1);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(imagem_);
}

base::Resultado<base::Bytes> Tela::quadro(const EstadoTela& e) {
  desenhar(e);
  unsigned long tamanho = capacidade_;
  // Cairo's RGB24 is one 32-bit word per pixel, which is B, G, R, X in memory on little-endian hosts.
  int rc =
      tjCompress2(jpeg_, cairo_image_surface_get_data(imagem_), largura_, cairo_image_surface_get_stride(imagem_),
                  altura_, TJPF_BGRX, &saida_, &tamanho, TJSAMP_420, qualidade_, TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
  if (rc != 0) return base::falha(std::string("turbojpeg: ") + tjGetErrorStr2(jpeg_));
  base::Bytes p(4 + tamanho);
  p[0] = std::uint8_t(largura_ >> 8), p[1] = std::uint8_t(largura_);
  p[2] = std::uint8_t(altura_ >> 8), p[3] = std::uint8_t(altura_);
  std::copy(saida_, saida_ + tamanho, p.begin() + 4);
  return p;
}

}  // namespace agente

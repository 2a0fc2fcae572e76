// Scales the brand image into the desktop's icon sizes at build time, so that only the one large
// image is kept in the repository:
//   gerar_icones ENTRADA.png PASTA NOME TAMANHO...
// writes PASTA/<TAMANHO>x<TAMANHO>/apps/NOME.png for each size, the hicolor theme's layout.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Superficie = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Contexto = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

bool gerar(cairo_surface_t* origem, int tamanho, const std::filesystem::path& saida) {
  const int w = cairo_image_surface_get_width(origem), h = cairo_image_surface_get_height(origem);
  Superficie s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tamanho, tamanho), cairo_surface_destroy);
  Contexto cr(cairo_create(s.get()), cairo_destroy);
  // A non-square image keeps its proportions, centred on a transparent square.
  const double escala = static_cast<double>(tamanho) / (w > h ? w : h);
  cairo_translate(cr.get(), (tamanho - w * escala) / 2, (tamanho - h * escala) / 2);
  cairo_scale(cr.get(), escala, escala);
  cairo_set_source_surface(cr.get(), origem, 0, 0);
  // GOOD averages every source pixel under a target one: the small sizes stay smooth instead of
  // picking scattered pixels, which is what the default filter does at this reduction.
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
  cairo_paint(cr.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  std::error_code ec;
  std::filesystem::create_directories(saida.parent_path(), ec);
  if (ec) return false;
  return cairo_surface_write_to_png(s.get(), saida.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "uso: %s ENTRADA.png PASTA NOME TAMANHO...\n", argv[0]);
    return 2;
  }
  Superficie origem(cairo_image_surface_create_from_png(argv[1]), cairo_surface_destroy);
  if (cairo_surface_status(origem.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "gerar_icones: não li %s: %s\n", argv[1],
                 cairo_status_to_string(cairo_surface_status(origem.get())));
    return 1;
  }
  const std::filesystem::path pasta = argv[2];
  const std::string nome = argv[3];
  for (int i = 4; i < argc; ++i) {
    const int t = std::atoi(argv[i]);
    if (t <= 0) {
      std::fprintf(stderr, "gerar_icones: tamanho inválido: %s\n", argv[i]);
      return 2;
    }
    const auto saida = pasta / (std::to_string(t) + "x" + std::to_string(t)) / "apps" / (nome + ".png");
    if (!gerar(origem.get(), t, saida)) {
      std::fprintf(stderr, "gerar_icones: não escrevi %s\n", saida.c_str());
      return 1;
    }
  }
  return 0;
}

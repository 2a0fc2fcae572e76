// Draws the brand image, recursos/simbolo.png: a 560 x 560 picture with alpha, on a
// transparent background, a rounded square in corAzul holding a white "Q" whose tail ends in
// a corCiano dot. Everything opaque lies within (59, 61)-(499, 527).
// Build and run with recursos/gerar_simbolo.sh.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint32_t corAzul = 0x004F80;
constexpr std::uint32_t corCiano = 0x22C3EE;
constexpr std::uint32_t corBranco = 0xFFFFFF;

void cor(cairo_t* cr, std::uint32_t c) {
  cairo_set_source_rgb(cr, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

void quadradoArredondado(cairo_t* cr, double x, double y, double lado, double r) {
  cairo_new_path(cr);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_arc(cr, x + lado - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
  cairo_arc(cr, x + lado - r, y + lado - r, r, 0, 0.5 * M_PI);
  cairo_arc(cr, x + r, y + lado - r, r, 0.5 * M_PI, M_PI);
  cairo_close_path(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: %s saida.png\n", argv[0]);
    return 2;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 560, 560);
  cairo_t* cr = cairo_create(s);

  // The square: 440 a side from (59, 61).
  quadradoArredondado(cr, 59, 61, 440, 96);
  cor(cr, corAzul);
  cairo_fill(cr);

  // The "Q": a thick ring and a tail running to the lower right.
  const double cx = 263, cy = 265;
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, 124, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, cx, cy, 72, 2 * M_PI, 0);
  cor(cr, corBranco);
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_set_line_width(cr, 50);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, cx + 72, cy + 72);
  cairo_line_to(cr, 392, 425);
  cairo_stroke(cr);

  // The dot at the tail's end, ringed in white so that it stands out of the corner.
  cairo_new_path(cr);
  cairo_arc(cr, 430, 463, 64, 0, 2 * M_PI);
  cor(cr, corBranco);
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_arc(cr, 430, 463, 50, 0, 2 * M_PI);
  cor(cr, corCiano);
  cairo_fill(cr);

  cairo_destroy(cr);
  cairo_status_t st = cairo_surface_write_to_png(s, argv[1]);
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(st));
    return 1;
  }
  return 0;
}

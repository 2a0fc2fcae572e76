// Fonts and text with Pango, laid out the way the viewer's text flags ask.
#include <algorithm>
#include <string>

#include "plataforma/gtk/desenho_cairo.hpp"

namespace plataforma {

namespace {

// The face the viewer's look was made with, then whatever the system calls sans-serif.
constexpr const char* familias = "Segoe UI,sans-serif";
// Size used when a caller asks for none.
constexpr int pxPadrao = 12;

}  // namespace

Fonte::Fonte(int px, int peso)
    : px_(px > 0 ? px : pxPadrao), peso_(std::clamp(peso, 100, 1000)), n_(std::make_unique<Nativa>()) {
  n_->descricao = pango_font_description_new();
  pango_font_description_set_family(n_->descricao, familias);
  pango_font_description_set_weight(n_->descricao, static_cast<PangoWeight>(peso_));
  pango_font_description_set_style(n_->descricao, PANGO_STYLE_NORMAL);
  // Absolute size is the em in device pixels: the character height, not the line height.
  pango_font_description_set_absolute_size(n_->descricao, static_cast<double>(px_) * PANGO_SCALE);
}

Fonte::~Fonte() = default;

namespace {

PangoLayout* layoutDe(Contexto::Nativa& n) {
  if (n.layout) return n.layout;
  n.layout = pango_cairo_create_layout(n.cr);
  cairo_font_options_t* opcoes = cairo_font_options_create();
  // Grey anti-aliasing: sub-pixel colour fringes would not survive being copied or scaled.
  cairo_font_options_set_antialias(opcoes, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(opcoes, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(opcoes, CAIRO_HINT_METRICS_ON);
  PangoContext* pc = pango_layout_get_context(n.layout);
  pango_cairo_context_set_font_options(pc, opcoes);
  cairo_font_options_destroy(opcoes);
  pango_layout_context_changed(n.layout);
  return n.layout;
}

}  // namespace

void Contexto::texto(const Fonte& fonte, std::string_view s, int x, int y, int w, int h, std::uint32_t cor,
                     const FormatoTexto& formato) {
  if (s.find('\0') != std::string_view::npos) return;
  if (w <= 0 || h <= 0 || s.empty()) return;

  std::string valido;
  const char* fim = nullptr;
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), &fim)) {
    gchar* reparado = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    valido = reparado;
    g_free(reparado);
  } else {
    valido.assign(s);
  }

  PangoLayout* l = layoutDe(*n_);
  pango_layout_set_font_description(l, fonte.nativa().descricao);
  pango_layout_set_text(l, valido.data(), static_cast<int>(valido.size()));
  pango_layout_set_auto_dir(l, FALSE);
  pango_layout_set_single_paragraph_mode(l, formato.umaLinha);
  pango_layout_set_wrap(l, PANGO_WRAP_WORD);
  pango_layout_set_width(l, -1);
  pango_layout_set_height(l, -1);
  pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);

  PangoAlignment alinhar = formato.alinhamento == Alinhamento::Centro    ? PANGO_ALIGN_CENTER
                           : formato.alinhamento == Alinhamento::Direita ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(l, alinhar);

  const bool quebra = formato.quebra && !formato.umaLinha;
  // With a width Pango aligns every line within the box itself; without one the block is
  // placed below, so that a line wider than the box overflows on both sides when centred.
  bool larguraFixa = false;
  if (quebra) {
    pango_layout_set_width(l, w * PANGO_SCALE);
    larguraFixa = true;
    // The last line that fits in the box ends in "…" instead of running out of it.
    if (formato.reticencias) {
      pango_layout_set_height(l, h * PANGO_SCALE);
      pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    }
  } else if (formato.reticencias) {
    pango_layout_set_width(l, w * PANGO_SCALE);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    larguraFixa = true;
  }

  cairo_t* cr = n_->cr;
  pango_cairo_update_layout(cr, l);
  PangoRectangle logico;
  pango_layout_get_pixel_extents(l, nullptr, &logico);

  int px = x;
  if (!larguraFixa) {
    if (formato.alinhamento == Alinhamento::Centro)
      px = x + (w - logico.width) / 2 - logico.x;
    else if (formato.alinhamento == Alinhamento::Direita)
      px = x + w - logico.width - logico.x;
    else
      px = x - logico.x;
  }
  int py = y;
  if (formato.umaLinha && formato.meio) py = y + (h - logico.height) / 2 - logico.y;

  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  definirCor(cr, cor);
  cairo_move_to(cr, px, py);
  pango_cairo_show_layout(cr, l);
  cairo_restore(cr);
}

}  // namespace plataforma

// Fontconfig stores the pointers inside its patterns as offsets, which the leak checker of
// sanitizer builds cannot follow, so the patterns that Pango's font caches keep for the life
// of the process would be reported as leaked at exit. This is the program's one list of
// such suppressions; it only matters in sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Pictures and shapes on Cairo image surfaces.
#include <cmath>

#include "plataforma/gtk/desenho_cairo.hpp"

namespace plataforma {

// ---- Imagem ----

Imagem::Imagem(std::unique_ptr<Nativa> n) : n_(std::move(n)) {}
Imagem::Imagem(Imagem&&) noexcept = default;
Imagem& Imagem::operator=(Imagem&&) noexcept = default;
Imagem::~Imagem() = default;

base::Resultado<Imagem> Imagem::criar(int largura, int altura) {
  if (auto r = conferirTamanhoImagem(largura, altura); !r) return base::falha(r.error());
  auto n = std::make_unique<Nativa>();
  n->superficie = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, largura, altura);
  if (cairo_surface_status(n->superficie) != CAIRO_STATUS_SUCCESS)
    return base::falha(std::string("criar imagem: ") + cairo_status_to_string(cairo_surface_status(n->superficie)));
  // Every row must be exactly 4 × largura bytes: callers and the brand decoder rely on it.
  if (cairo_image_surface_get_stride(n->superficie) != 4 * largura)
    return base::falha("criar imagem: passo inesperado");
  return Imagem(std::move(n));
}

int Imagem::largura() const { return cairo_image_surface_get_width(n_->superficie); }
int Imagem::altura() const { return cairo_image_surface_get_height(n_->superficie); }

std::uint8_t* Imagem::pixels() {
  n_->esquecerEscaladas();
  cairo_surface_flush(n_->superficie);
  return cairo_image_surface_get_data(n_->superficie);
}

const std::uint8_t* Imagem::pixels() const {
  cairo_surface_flush(n_->superficie);
  return cairo_image_surface_get_data(n_->superficie);
}

void Imagem::marcarAlterada() {
  n_->esquecerEscaladas();
  cairo_surface_mark_dirty(n_->superficie);
}

std::uint32_t Imagem::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= largura() || y >= altura()) return 0;
  const std::uint8_t* p = pixels() + static_cast<std::size_t>(y) * passo() + 4 * static_cast<std::size_t>(x);
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// ---- Contexto: everything but text ----

Contexto::Contexto(Imagem& alvo) : alvo_(alvo), n_(std::make_unique<Nativa>()) {
  alvo.nativa().esquecerEscaladas();  // they would show the picture as it was before this pass
  n_->cr = cairo_create(alvo.nativa().superficie);
  cairo_set_antialias(n_->cr, CAIRO_ANTIALIAS_GRAY);
}

Contexto::~Contexto() {
  n_.reset();
  alvo_.nativa().esquecerEscaladas();
  // Whoever reads the pixels next must see everything this pass drew.
  cairo_surface_flush(alvo_.nativa().superficie);
}

int Contexto::largura() const { return alvo_.largura(); }
int Contexto::altura() const { return alvo_.altura(); }

void Contexto::preencher(int x, int y, int w, int h, std::uint32_t cor) {
  if (w <= 0 || h <= 0) return;
  cairo_t* cr = n_->cr;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  definirCor(cr, cor);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Contexto::retanguloArredondado(double x, double y, double w, double h, double raio, std::uint32_t cor) {
  if (!(w > 0) || !(h > 0)) return;
  cairo_t* cr = n_->cr;
  cairo_new_path(cr);
  if (raio > 0) {
    // Four quarter circles, clockwise from the top-left; cairo adds the straight edges.
    constexpr double q = M_PI / 2;
    cairo_arc(cr, x + raio, y + raio, raio, 2 * q, 3 * q);
    cairo_arc(cr, x + w - raio, y + raio, raio, 3 * q, 4 * q);
    cairo_arc(cr, x + w - raio, y + h - raio, raio, 0, q);
    cairo_arc(cr, x + raio, y + h - raio, raio, q, 2 * q);
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, x, y, w, h);
  }
  definirCor(cr, cor);
  cairo_fill(cr);
}

void Contexto::elipse(double x, double y, double w, double h, std::uint32_t cor) {
  if (!(w > 0) || !(h > 0)) return;
  cairo_t* cr = n_->cr;
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);  // the path keeps the scaled shape; the fill must not be scaled
  definirCor(cr, cor);
  cairo_fill(cr);
}

namespace {

// The picture scaled into (x, y, w, h) on cr, blended over what is there.
void desenharEscalada(cairo_t* cr, cairo_surface_t* fonte, int fw, int fh, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / fw, h / fh);
  cairo_set_source_surface(cr, fonte, 0, 0);
  // GOOD filters over the source area when shrinking (a 560-pixel mark into 46 pixels),
  // and PAD keeps an opaque picture's edges from fading into the background.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Scaled copies kept per picture, and the largest one worth keeping (in pixels).
constexpr std::size_t escaladasGuardadas = 4;
constexpr double areaMaximaGuardada = 1024.0 * 1024.0;

// A new reference to the picture scaled to w × h at sub-pixel offset (fx, fy), from the
// picture's keep or made now; null when it is too large to keep.
cairo_surface_t* escaladaDe(const Imagem& img, double w, double h, double fx, double fy) {
  const double sw = std::ceil(fx + w), sh = std::ceil(fy + h);
  if (sw * sh > areaMaximaGuardada) return nullptr;
  Imagem::Nativa& n = img.nativa();
  std::lock_guard trava(n.mu);
  for (auto& e : n.escaladas)
    if (e.w == w && e.h == h && e.fx == fx && e.fy == fy) return cairo_surface_reference(e.superficie);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(sw), static_cast<int>(sh));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_t* cr = cairo_create(s);
  desenharEscalada(cr, n.superficie, img.largura(), img.altura(), fx, fy, w, h);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  if (n.escaladas.size() == escaladasGuardadas) {
    cairo_surface_destroy(n.escaladas.front().superficie);
    n.escaladas.erase(n.escaladas.begin());
  }
  n.escaladas.push_back({w, h, fx, fy, s});
  return cairo_surface_reference(s);
}

}  // namespace

void Contexto::imagem(const Imagem& img, double x, double y, double w, double h) {
  if (!(w > 0) || !(h > 0)) return;
  cairo_t* cr = n_->cr;
  const double ix = std::floor(x), iy = std::floor(y);
  cairo_surface_t* pronta = escaladaDe(img, w, h, x - ix, y - iy);
  if (!pronta) {
    desenharEscalada(cr, img.nativa().superficie, img.largura(), img.altura(), x, y, w, h);
    return;
  }
  // Whole-pixel placement of a ready picture: a plain blend, no filtering.
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_source_surface(cr, pronta, ix, iy);
  cairo_rectangle(cr, ix, iy, cairo_image_surface_get_width(pronta), cairo_image_surface_get_height(pronta));
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(pronta);
}

}  // namespace plataforma

// Pictures as DIB sections; shapes and pictures drawn on them by GDI+, solid fills by GDI.
#include <algorithm>
#include <cmath>
#include <memory>

#include "plataforma/win32/alfa_gdi.hpp"
#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {

// ---- Imagem ----

Imagem::Imagem(std::unique_ptr<Nativa> n) : n_(std::move(n)) {}
Imagem::Imagem(Imagem&&) noexcept = default;
Imagem& Imagem::operator=(Imagem&&) noexcept = default;
Imagem::~Imagem() = default;

base::Resultado<Imagem> Imagem::criar(int largura, int altura) {
  if (auto r = conferirTamanhoImagem(largura, altura); !r) return base::falha(r.error());
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = largura;
  bi.bmiHeader.biHeight = -altura;  // negative: rows top to bottom
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;  // 32-bit rows are never padded: the stride is 4 × largura
  void* bits = nullptr;
  ::SetLastError(0);
  HBITMAP dib = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    const DWORD codigo = ::GetLastError();
    if (dib) ::DeleteObject(dib);
    return base::falha("criar imagem: " + (codigo ? windows::textoErro(codigo) : std::string("sem memória")));
  }
  auto n = std::make_unique<Nativa>();
  n->dib = dib;
  n->bits = static_cast<std::uint8_t*>(bits);  // zeroed by the system: fully transparent
  n->largura = largura;
  n->altura = altura;
  return Imagem(std::move(n));
}

int Imagem::largura() const { return n_->largura; }
int Imagem::altura() const { return n_->altura; }

std::uint8_t* Imagem::pixels() {
  n_->esquecerGdip();
  ::GdiFlush();
  return n_->bits;
}

const std::uint8_t* Imagem::pixels() const {
  ::GdiFlush();
  return n_->bits;
}

void Imagem::marcarAlterada() { n_->esquecerGdip(); }

std::uint32_t Imagem::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= largura() || y >= altura()) return 0;
  const std::uint8_t* p = pixels() + static_cast<std::size_t>(y) * passo() + 4 * static_cast<std::size_t>(x);
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// ---- Contexto: everything but text ----

namespace {

struct ApagaPincel {
  void operator()(Gdiplus::GpSolidFill* p) const { gdip::GdipDeleteBrush(p); }
};
struct ApagaCaminho {
  void operator()(Gdiplus::GpPath* p) const { gdip::GdipDeletePath(p); }
};
struct ApagaAtributos {
  void operator()(Gdiplus::GpImageAttributes* a) const { gdip::GdipDisposeImageAttributes(a); }
};

std::unique_ptr<Gdiplus::GpSolidFill, ApagaPincel> pincel(std::uint32_t cor) {
  Gdiplus::GpSolidFill* p = nullptr;
  gdip::GdipCreateSolidFill(corGdip(cor), &p);
  return std::unique_ptr<Gdiplus::GpSolidFill, ApagaPincel>(p);
}

// The target's pixels as a GDI+ bitmap over the same memory (premultiplied BGRA is GDI+'s PARGB),
// with the Graphics drawing on it. A Graphics made from the DC instead would treat the DIB as
// having no alpha, and shapes over transparency would lose their coverage.
Gdiplus::GpGraphics* formasDe(Contexto::Nativa& n, Imagem& alvo) {
  if (n.formas) return n.formas;
  ::GdiFlush();  // GDI's batched work must be in the pixels before GDI+ blends over them
  if (!n.alvo) {
    const Imagem::Nativa& a = alvo.nativa();
    if (gdip::GdipCreateBitmapFromScan0(a.largura, a.altura, 4 * a.largura, PixelFormat32bppPARGB, a.bits, &n.alvo) !=
        Gdiplus::Ok)
      n.alvo = nullptr;
  }
  if (!n.alvo) return nullptr;
  if (gdip::GdipGetImageGraphicsContext(n.alvo, &n.formas) != Gdiplus::Ok) {
    n.formas = nullptr;
    return nullptr;
  }
  gdip::GdipSetSmoothingMode(n.formas, Gdiplus::SmoothingModeAntiAlias);
  gdip::GdipSetPixelOffsetMode(n.formas, Gdiplus::PixelOffsetModeHalf);
  gdip::GdipSetInterpolationMode(n.formas, Gdiplus::InterpolationModeHighQualityBicubic);
  return n.formas;
}

// Solid fill of r (already within the picture), written straight into the DIB's memory: as
// GDI would, but opaque, which GDI's fills are not, and without its fixed costs.
void preencherDireto(Contexto::Nativa& n, Imagem& alvo, const RECT& r, std::uint32_t cor) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  n.esperarFormas();
  ::GdiFlush();
  const std::uint32_t pixel = 0xFF000000u | (cor & 0xFFFFFFu);  // BGRA in memory, opaque
  const Imagem::Nativa& a = alvo.nativa();
  for (LONG y = r.top; y < r.bottom; ++y)
    std::fill_n(reinterpret_cast<std::uint32_t*>(pixelEm(a, r.left, y)), r.right - r.left, pixel);
}

// A shape's pixels split in two: those it covers wholly (two overlapping rectangles, the shape
// less its corners, filled directly) and the rest of its bounding box (its corners, and its
// edges where they fall inside a pixel), left to GDI+'s anti-aliasing. GDI+ pays for every
// pixel it blends and for the scratch memory of the path's box (much more so under Wine), and
// a panel's cards are mostly inside.
struct Partes {
  RECT caixa;      // every pixel the shape touches, within the picture
  RECT dentro[2];  // pixels wholly covered; may be empty
};

Partes partesDe(double x, double y, double w, double h, double raio, int largura, int altura) {
  const auto px = [](double v) { return std::clamp(v, -2.0 * ladoMaximoImagem, 2.0 * ladoMaximoImagem); };
  const auto baixo = [&](double v) { return static_cast<LONG>(std::floor(px(v))); };
  const auto alto = [&](double v) { return static_cast<LONG>(std::ceil(px(v))); };
  const auto dentroDe = [&](LONG l, LONG t, LONG r, LONG b) {
    return RECT{std::clamp<LONG>(l, 0, largura), std::clamp<LONG>(t, 0, altura), std::clamp<LONG>(r, 0, largura),
                std::clamp<LONG>(b, 0, altura)};
  };
  const double r = std::max(raio, 0.0);
  Partes p;
  p.caixa = dentroDe(baixo(x), baixo(y), alto(x + w), alto(y + h));
  p.dentro[0] = dentroDe(alto(x + r), alto(y), baixo(x + w - r), baixo(y + h));
  // Square corners leave one rectangle.
  p.dentro[1] = r > 0 ? dentroDe(alto(x), alto(y + r), baixo(x + w), baixo(y + h - r)) : RECT{};
  return p;
}

bool vazio(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Pixels below which a shape is filled by GDI+ alone.
constexpr long long pequenaDemais = 48 * 48;

// The rounded rectangle as GDI+ fills it, anti-aliased; raio ≤ 0 gives square corners.
void preencherForma(Gdiplus::GpGraphics* g, double x, double y, double w, double h, double raio, std::uint32_t cor) {
  auto p = pincel(cor);
  if (!p) return;
  const auto f = [](double v) { return static_cast<Gdiplus::REAL>(v); };
  if (raio > 0) {
    Gdiplus::GpPath* bruto = nullptr;
    gdip::GdipCreatePath(Gdiplus::FillModeAlternate, &bruto);
    std::unique_ptr<Gdiplus::GpPath, ApagaCaminho> caminho(bruto);
    if (!caminho) return;
    // Four quarter circles clockwise from the top-left, each in a d × d square; GDI+ joins
    // them with the straight edges.
    const double d = 2 * raio;
    gdip::GdipAddPathArc(bruto, f(x), f(y), f(d), f(d), 180, 90);
    gdip::GdipAddPathArc(bruto, f(x + w - d), f(y), f(d), f(d), 270, 90);
    gdip::GdipAddPathArc(bruto, f(x + w - d), f(y + h - d), f(d), f(d), 0, 90);
    gdip::GdipAddPathArc(bruto, f(x), f(y + h - d), f(d), f(d), 90, 90);
    gdip::GdipClosePathFigure(bruto);
    gdip::GdipFillPath(g, p.get(), bruto);
  } else {
    gdip::GdipFillRectangle(g, p.get(), f(x), f(y), f(w), f(h));
  }
}

// The picture scaled into (x, y, w, h) by GDI+'s filter, over what g's target holds.
void desenharEscalada(Gdiplus::GpGraphics* g, Imagem::Nativa& n, double x, double y, double w, double h) {
  if (!n.gdip) {
    ::GdiFlush();
    if (gdip::GdipCreateBitmapFromScan0(n.largura, n.altura, 4 * n.largura, PixelFormat32bppPARGB, n.bits, &n.gdip) !=
        Gdiplus::Ok)
      n.gdip = nullptr;
  }
  if (!n.gdip) return;
  // The filter reaches past the picture's edges; mirrored pixels there keep an opaque picture's
  // border from fading into what lies outside it.
  Gdiplus::GpImageAttributes* bruto = nullptr;
  gdip::GdipCreateImageAttributes(&bruto);
  std::unique_ptr<Gdiplus::GpImageAttributes, ApagaAtributos> atributos(bruto);
  if (bruto) gdip::GdipSetImageAttributesWrapMode(bruto, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  const auto f = [](double v) { return static_cast<Gdiplus::REAL>(v); };
  gdip::GdipDrawImageRectRect(g, n.gdip, f(x), f(y), f(w), f(h), 0, 0, f(n.largura), f(n.altura), Gdiplus::UnitPixel,
                              bruto, nullptr, nullptr);
}

}  // namespace

Contexto::Contexto(Imagem& alvo) : alvo_(alvo), n_(std::make_unique<Nativa>()) {
  iniciarGdiplus();
  alvo.nativa().esquecerGdip();  // it would show the picture as it was before this pass
  n_->dc = ::CreateCompatibleDC(nullptr);
  if (n_->dc) n_->bitmapAnterior = ::SelectObject(n_->dc, alvo.nativa().dib);
}

Contexto::~Contexto() {
  n_.reset();
  alvo_.nativa().esquecerGdip();
  // Whoever reads the pixels next must see everything this pass drew.
  ::GdiFlush();
}

int Contexto::largura() const { return alvo_.largura(); }
int Contexto::altura() const { return alvo_.altura(); }

void Contexto::preencher(int x, int y, int w, int h, std::uint32_t cor) {
  if (w <= 0 || h <= 0) return;
  preencherDireto(*n_, alvo_, recorte(x, y, w, h, alvo_.largura(), alvo_.altura()), cor);
}

void Contexto::retanguloArredondado(double x, double y, double w, double h, double raio, std::uint32_t cor) {
  if (!(w > 0) || !(h > 0)) return;
  const double r = std::max(raio, 0.0), d = 2 * r;
  const Partes partes = partesDe(x, y, w, h, r, alvo_.largura(), alvo_.altura());
  const RECT& c = partes.caixa;
  const RECT& a = partes.dentro[0];              // full height, between the corners' columns
  const RECT& b = r > 0 ? partes.dentro[1] : a;  // full width, between the corners' rows
  if (vazio(c)) return;
  // Small shapes, and shapes with no whole inside, in one go: splitting them costs more.
  if (static_cast<long long>(c.right - c.left) * (c.bottom - c.top) <= pequenaDemais || vazio(a) || vazio(b)) {
    if (Gdiplus::GpGraphics* g = formasDe(*n_, alvo_)) preencherForma(g, x, y, w, h, raio, cor);
    return;
  }
  // The inside once: the middle at full height, then the sides between the corners.
  preencherDireto(*n_, alvo_, a, cor);
  if (r > 0) {
    preencherDireto(*n_, alvo_, RECT{b.left, b.top, a.left, b.bottom}, cor);
    preencherDireto(*n_, alvo_, RECT{a.right, b.top, b.right, b.bottom}, cor);
  }
  Gdiplus::GpGraphics* g = formasDe(*n_, alvo_);
  if (!g) return;
  auto p = pincel(cor);
  if (!p) return;
  // The rest in a few GDI+ calls, each clipped to its own pixels and with a path no larger than
  // what it draws (GDI+'s scratch memory follows the path's box): the top corners and the top
  // edge together, the bottom ones together, then each side's edge.
  const auto f = [](double v) { return static_cast<Gdiplus::REAL>(v); };
  const auto clipe = [g](const RECT& q, Gdiplus::CombineMode modo) {
    gdip::GdipSetClipRectI(g, q.left, q.top, q.right - q.left, q.bottom - q.top, modo);
  };
  // A corner k of the shape, its quarter circle in the d × d square at (ax, ay) from angulo,
  // closed through (qx, qy), a pixel past its box on the inside so that the piece's own sides
  // fall outside the clip.
  const auto canto = [&](Gdiplus::GpPath* caminho, double kx, double ky, double ax, double ay, float angulo, double qx,
                         double qy) {
    gdip::GdipStartPathFigure(caminho);
    if (r > 0)
      gdip::GdipAddPathArc(caminho, f(ax), f(ay), f(d), f(d), angulo, 90);
    else
      gdip::GdipAddPathLine(caminho, f(kx), f(ky), f(kx), f(ky));
    // Top-left and bottom-right arcs end on the horizontal edge; the other two on the vertical.
    const bool terminaNaHorizontal = angulo == 180 || angulo == 0;
    const Gdiplus::GpPointF resto[] = {
        terminaNaHorizontal ? Gdiplus::GpPointF{f(qx), f(ky)} : Gdiplus::GpPointF{f(kx), f(qy)},
        {f(qx), f(qy)},
        terminaNaHorizontal ? Gdiplus::GpPointF{f(kx), f(qy)} : Gdiplus::GpPointF{f(qx), f(ky)}};
    gdip::GdipAddPathLine2(caminho, resto, 3);
    gdip::GdipClosePathFigure(caminho);
  };
  // An edge's strip q: the shape's own rectangle there, a pixel longer at each end.
  const auto faixa = [&](Gdiplus::GpPath* caminho, const RECT& q) {
    if (vazio(q)) return;
    const double x0 = std::max(x, q.left - 1.0), y0 = std::max(y, q.top - 1.0);
    const double x1 = std::min(x + w, q.right + 1.0), y1 = std::min(y + h, q.bottom + 1.0);
    gdip::GdipAddPathRectangle(caminho, f(x0), f(y0), f(x1 - x0), f(y1 - y0));
  };
  const auto preencherEm = [&](const RECT& area, const auto& figuras) {
    if (vazio(area)) return;
    Gdiplus::GpPath* bruto = nullptr;
    gdip::GdipCreatePath(Gdiplus::FillModeWinding, &bruto);
    std::unique_ptr<Gdiplus::GpPath, ApagaCaminho> caminho(bruto);
    if (!caminho) return;
    figuras(bruto);
    clipe(area, Gdiplus::CombineModeReplace);
    clipe(a, Gdiplus::CombineModeExclude);
    if (r > 0) clipe(b, Gdiplus::CombineModeExclude);
    gdip::GdipFillPath(g, p.get(), bruto);
  };
  preencherEm(RECT{c.left, c.top, c.right, b.top}, [&](Gdiplus::GpPath* q) {
    canto(q, x, y, x, y, 180, a.left + 1, b.top + 1);
    canto(q, x + w, y, x + w - d, y, 270, a.right - 1, b.top + 1);
    faixa(q, {a.left, c.top, a.right, a.top});
  });
  preencherEm(RECT{c.left, b.bottom, c.right, c.bottom}, [&](Gdiplus::GpPath* q) {
    canto(q, x + w, y + h, x + w - d, y + h - d, 0, a.right - 1, b.bottom - 1);
    canto(q, x, y + h, x, y + h - d, 90, a.left + 1, b.bottom - 1);
    faixa(q, {a.left, a.bottom, a.right, c.bottom});
  });
  const RECT esquerda{c.left, b.top, b.left, b.bottom}, direita{b.right, b.top, c.right, b.bottom};
  preencherEm(esquerda, [&](Gdiplus::GpPath* q) { faixa(q, esquerda); });
  preencherEm(direita, [&](Gdiplus::GpPath* q) { faixa(q, direita); });
  gdip::GdipResetClip(g);
}

void Contexto::elipse(double x, double y, double w, double h, std::uint32_t cor) {
  if (!(w > 0) || !(h > 0)) return;
  Gdiplus::GpGraphics* g = formasDe(*n_, alvo_);
  if (!g) return;
  auto p = pincel(cor);
  if (!p) return;
  gdip::GdipFillEllipse(g, p.get(), static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                        static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h));
}

void Contexto::imagem(const Imagem& img, double x, double y, double w, double h) {
  if (!(w > 0) || !(h > 0) || &img == &alvo_ || !n_->dc) return;
  Imagem::Nativa& n = img.nativa();
  // The whole pixels the scaled picture touches.
  const double esquerda = std::floor(x), topo = std::floor(y);
  const double largura = std::ceil(x + w) - esquerda, altura = std::ceil(y + h) - topo;
  std::lock_guard trava(n.mu);
  if (!(largura <= ladoMaximoImagem && altura <= ladoMaximoImagem && std::abs(esquerda) <= ladoMaximoImagem &&
        std::abs(topo) <= ladoMaximoImagem)) {
    if (Gdiplus::GpGraphics* g = formasDe(*n_, alvo_)) desenharEscalada(g, n, x, y, w, h);
    return;
  }
  const Imagem::Nativa::Escala escala{w, h, x - esquerda, y - topo};
  if (!n.escalada || n.escala != escala) {
    n.escalada.reset();
    auto copia = Imagem::criar(static_cast<int>(largura), static_cast<int>(altura));
    if (!copia) return;
    {
      Contexto::Nativa c;
      if (Gdiplus::GpGraphics* g = formasDe(c, *copia)) desenharEscalada(g, n, escala.dx, escala.dy, w, h);
    }
    ::GdiFlush();
    n.escalada = std::make_unique<Imagem>(std::move(*copia));
    n.escala = escala;
  }
  n_->fecharFormas();
  ::GdiFlush();
  HDC origem = ::CreateCompatibleDC(n_->dc);
  if (!origem) return;
  HGDIOBJ anterior = ::SelectObject(origem, n.escalada->nativa().dib);
  const BLENDFUNCTION sobre{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};  // premultiplied "over"
  const int lw = n.escalada->largura(), lh = n.escalada->altura();
  ::GdiAlphaBlend(n_->dc, static_cast<int>(esquerda), static_cast<int>(topo), lw, lh, origem, 0, 0, lw, lh, sobre);
  ::SelectObject(origem, anterior);
  ::DeleteDC(origem);
  ::GdiFlush();
}

// ---- the window's destination ----

void AreaPinturaWin32::copiar(const Imagem& imagem) {
  HDC memoria = ::CreateCompatibleDC(dc_);
  if (!memoria) return;
  ::GdiFlush();
  HGDIOBJ anterior = ::SelectObject(memoria, imagem.nativa().dib);
  ::BitBlt(dc_, 0, 0, imagem.largura(), imagem.altura(), memoria, 0, 0, SRCCOPY);
  ::SelectObject(memoria, anterior);
  ::DeleteDC(memoria);
}

}  // namespace plataforma

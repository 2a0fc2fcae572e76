// Pictures as DIB sections; shapes and pictures drawn on them by GDI+, solid fills by GDI.
#include <algorithm>
#include <cstdio>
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
  if (largura <= 0 || altura <= 0 || largura > ladoMaximoImagem || altura > ladoMaximoImagem) {
    char texto[96];
    std::snprintf(texto, sizeof texto, "tamanho de imagem inválido: %dx%d", largura, altura);
    return base::falha(texto);
  }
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
  if (w <= 0 || h <= 0 || !n_->dc) return;
  const RECT r = recorte(x, y, w, h, alvo_.largura(), alvo_.altura());
  if (r.left >= r.right || r.top >= r.bottom) return;
  n_->fecharFormas();
  HBRUSH b = ::CreateSolidBrush(corGdi(cor));
  if (!b) return;
  const bool pintou = ::FillRect(n_->dc, &r, b) != 0;
  ::DeleteObject(b);
  ::GdiFlush();
  // GDI leaves the alpha byte of what it fills at 0; the fill is opaque.
  if (pintou) tornarOpaco(alvo_.nativa(), r);
}

void Contexto::retanguloArredondado(double x, double y, double w, double h, double raio, std::uint32_t cor) {
  if (!(w > 0) || !(h > 0)) return;
  Gdiplus::GpGraphics* g = formasDe(*n_, alvo_);
  if (!g) return;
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
  if (!(w > 0) || !(h > 0) || &img == &alvo_) return;
  Gdiplus::GpGraphics* g = formasDe(*n_, alvo_);
  if (!g) return;
  Imagem::Nativa& n = img.nativa();
  std::lock_guard trava(n.mu);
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

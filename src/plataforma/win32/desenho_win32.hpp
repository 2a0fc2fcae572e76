#pragma once
// What the drawing backend's types hold on Windows, and the paint destination of a WM_PAINT
// handler. Only the backend's own sources and the Win32 windows include this.
#include <windows.h>
// After windows.h: the OLE types the lean windows.h leaves out, which GDI+'s headers need.
#include <objidl.h>
// After objidl.h.
#include <gdiplus.h>

#include <cstdint>
#include <mutex>

#include "plataforma/desenho.hpp"

namespace plataforma {

namespace gdip = Gdiplus::DllExports;

// Starts GDI+ the first time any thread asks, and never shuts it down: pictures made from it
// (the brand's, kept for the life of the process) must stay drawable until the end.
void iniciarGdiplus();

// 0xRRGGBB as GDI's COLORREF (0x00BBGGRR) and as an opaque GDI+ ARGB.
constexpr COLORREF corGdi(std::uint32_t cor) {
  return static_cast<COLORREF>((cor & 0xFF) << 16 | (cor & 0xFF00) | (cor >> 16 & 0xFF));
}
constexpr Gdiplus::ARGB corGdip(std::uint32_t cor) { return 0xFF000000u | (cor & 0xFFFFFFu); }

struct Imagem::Nativa {
  HBITMAP dib = nullptr;         // 32-bit top-down DIB section, owned
  std::uint8_t* bits = nullptr;  // its pixels, which the system allocated with it
  int largura = 0;
  int altura = 0;

  // The picture as GDI+ draws it elsewhere, made at its first drawing and dropped whenever the
  // picture may have changed, so that a picture drawn every pass (the brand) is wrapped once.
  // GDI+ objects are not for two threads at a time: mu covers making it and drawing with it.
  std::mutex mu;
  Gdiplus::GpBitmap* gdip = nullptr;  // owned

  // The picture as last drawn scaled, in the pixels of its box and with its offset within the
  // box: drawn again the same (the brand, every pass), it is blended, not filtered again.
  struct Escala {
    double w = 0, h = 0, dx = 0, dy = 0;
    bool operator==(const Escala&) const = default;
  };
  std::unique_ptr<Imagem> escalada;
  Escala escala;

  void esquecerGdip() {
    std::lock_guard trava(mu);
    if (gdip) gdip::GdipDisposeImage(gdip);
    gdip = nullptr;
    escalada.reset();
  }
  ~Nativa() {
    esquecerGdip();
    if (dib) ::DeleteObject(dib);
  }
};

struct Fonte::Nativa {
  HFONT fonte = nullptr;  // owned
  ~Nativa() {
    if (fonte) ::DeleteObject(fonte);
  }
};

struct Contexto::Nativa {
  HDC dc = nullptr;  // memory DC holding the target's DIB, owned
  HGDIOBJ bitmapAnterior = nullptr;
  HGDIOBJ fonteAnterior = nullptr;        // the DC's own font, put back before the DC goes
  Gdiplus::GpBitmap* alvo = nullptr;      // GDI+'s view of the target's pixels, owned
  Gdiplus::GpGraphics* formas = nullptr;  // open only between GDI calls, owned

  // GDI and GDI+ write the same memory; each must see the other's work finished.
  void esperarFormas() {
    if (formas) gdip::GdipFlush(formas, Gdiplus::FlushIntentionSync);
  }
  void fecharFormas() {
    if (!formas) return;
    gdip::GdipFlush(formas, Gdiplus::FlushIntentionSync);
    gdip::GdipDeleteGraphics(formas);
    formas = nullptr;
  }
  ~Nativa() {
    fecharFormas();
    if (alvo) gdip::GdipDisposeImage(alvo);
    if (dc) {
      if (fonteAnterior) ::SelectObject(dc, fonteAnterior);
      if (bitmapAnterior) ::SelectObject(dc, bitmapAnterior);
      ::DeleteDC(dc);
    }
  }
};

// The paint destination of a WM_PAINT handler, from the DC BeginPaint gave and the client
// area's size:
//   PAINTSTRUCT ps;
//   HDC dc = BeginPaint(hwnd, &ps);
//   RECT r;
//   GetClientRect(hwnd, &r);
//   plataforma::AreaPinturaWin32 destino(dc, r.right - r.left, r.bottom - r.top);
//   visualizador::pintarDuplo(destino, pintar);
//   EndPaint(hwnd, &ps);
class AreaPinturaWin32 final : public AreaPintura {
 public:
  // dc belongs to the caller and is only borrowed.
  AreaPinturaWin32(HDC dc, int largura, int altura) : dc_(dc), largura_(largura), altura_(altura) {}
  int largura() const override { return largura_; }
  int altura() const override { return altura_; }
  // One BitBlt of the whole picture at (0, 0): the window never shows a pass half done.
  void copiar(const Imagem& imagem) override;

 private:
  HDC dc_;
  int largura_;
  int altura_;
};

}  // namespace plataforma

// Fonts and text with GDI (DrawTextW), laid out the way the viewer's text flags ask.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/win32/alfa_gdi.hpp"
#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {

namespace {

// Size used when a caller asks for none.
constexpr int pxPadrao = 12;

}  // namespace

Fonte::Fonte(int px, int peso)
    : px_(px > 0 ? px : pxPadrao), peso_(std::clamp(peso, 100, 1000)), n_(std::make_unique<Nativa>()) {
  // A negative height asks for the character height (the em), not the cell's. Where "Segoe UI"
  // is missing the font mapper picks the closest face.
  n_->fonte = ::CreateFontW(-px_, 0, 0, 0, peso_, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
}

Fonte::~Fonte() = default;

namespace {

UINT formatoDrawText(const FormatoTexto& f) {
  UINT d = DT_NOPREFIX;  // "&" is an ordinary character, never a mnemonic
  if (f.alinhamento == Alinhamento::Centro)
    d |= DT_CENTER;
  else if (f.alinhamento == Alinhamento::Direita)
    d |= DT_RIGHT;
  if (f.umaLinha) {
    d |= DT_SINGLELINE;
    if (f.meio) d |= DT_VCENTER;  // DrawText centres vertically on one line only, as promised
  } else if (f.quebra) {
    d |= DT_WORDBREAK;
    // As an edit control does: no half-shown last line, and the ellipsis goes at the end of
    // the last line that fits.
    if (f.reticencias) d |= DT_EDITCONTROL;
  }
  if (f.reticencias) d |= DT_END_ELLIPSIS;
  return d;
}

// How much ink the text puts on each pixel of corte (0–255, row by row): the same DrawTextW in
// white on black in a scratch picture of corte's size. GDI blends colour but writes no alpha;
// this is the coverage that alpha needs where the picture was not opaque.
std::vector<std::uint8_t> coberturaDe(HFONT fonte, const std::wstring& t, RECT caixa, const RECT& corte, UINT formato) {
  const int w = corte.right - corte.left, h = corte.bottom - corte.top;
  std::vector<std::uint8_t> cobertura(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  // One scratch picture per thread, grown as needed and cleared where used: a new one per text
  // would cost fresh memory from the system each time.
  thread_local std::optional<Imagem> guardado;
  if (!guardado || guardado->largura() < w || guardado->altura() < h) {
    const int nw = std::max(w, guardado ? guardado->largura() : 0), nh = std::max(h, guardado ? guardado->altura() : 0);
    guardado.reset();
    auto novo = Imagem::criar(nw, nh);
    if (!novo) return cobertura;
    guardado.emplace(std::move(*novo));
  }
  Imagem* rascunho = &*guardado;
  ::GdiFlush();
  for (int y = 0; y < h; ++y) std::memset(pixelEm(rascunho->nativa(), 0, y), 0, 4 * static_cast<std::size_t>(w));
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (!dc) return cobertura;
  HGDIOBJ bitmapAnterior = ::SelectObject(dc, rascunho->nativa().dib);
  HGDIOBJ fonteAnterior = ::SelectObject(dc, fonte);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(255, 255, 255));
  ::OffsetRect(&caixa, -corte.left, -corte.top);
  ::DrawTextW(dc, t.data(), static_cast<int>(t.size()), &caixa, formato);
  ::GdiFlush();
  // Sub-pixel text inks the three channels differently; a pixel is as covered as its most
  // covered channel.
  std::size_t i = 0;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = pixelEm(rascunho->nativa(), 0, y);
    for (int x = 0; x < w; ++x, ++i, p += 4) cobertura[i] = std::max({p[0], p[1], p[2]});
  }
  ::SelectObject(dc, fonteAnterior);
  ::SelectObject(dc, bitmapAnterior);
  ::DeleteDC(dc);
  return cobertura;
}

}  // namespace

void Contexto::texto(const Fonte& fonte, std::string_view s, int x, int y, int w, int h, std::uint32_t cor,
                     const FormatoTexto& formato) {
  if (s.find('\0') != std::string_view::npos) return;
  if (w <= 0 || h <= 0 || s.empty() || !n_->dc) return;
  const RECT corte = recorte(x, y, w, h, alvo_.largura(), alvo_.altura());
  if (corte.left >= corte.right || corte.top >= corte.bottom) return;
  const std::wstring t = windows::largo(s);  // invalid UTF-8 becomes U+FFFD
  if (t.empty()) return;

  n_->fecharFormas();
  ::GdiFlush();
  Imagem::Nativa& alvo = alvo_.nativa();
  const std::vector<std::uint8_t> alfas = alfasDe(alvo, corte);

  HDC dc = n_->dc;
  HGDIOBJ anterior = ::SelectObject(dc, fonte.nativa().fonte);
  if (!n_->fonteAnterior) n_->fonteAnterior = anterior;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, corGdi(cor));
  // The box as GDI takes it, in wide arithmetic; DrawText clips to it (no DT_NOCLIP).
  const auto limita = [](long long v) {
    return static_cast<LONG>(std::clamp<long long>(v, -ladoMaximoImagem * 2LL, ladoMaximoImagem * 2LL));
  };
  const RECT caixa{limita(x), limita(y), limita(static_cast<long long>(x) + w), limita(static_cast<long long>(y) + h)};
  RECT r = caixa;
  const UINT f = formatoDrawText(formato);
  ::DrawTextW(dc, t.data(), static_cast<int>(t.size()), &r, f);
  ::GdiFlush();

  // Over opaque pixels the result is opaque, whatever GDI did to the alpha byte; elsewhere the
  // text's own coverage makes the alpha.
  if (todosOpacos(alfas))
    tornarOpaco(alvo, corte);
  else
    comporAlfa(alvo, corte, alfas, coberturaDe(fonte.nativa().fonte, t, caixa, corte, f));
}

}  // namespace plataforma

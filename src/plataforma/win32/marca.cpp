// Window icons and caption colours for Win32 windows.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/win32/marca_win32.hpp"

namespace plataforma {

namespace {

struct ApagaIcone {
  void operator()(HICON i) const { ::DestroyIcon(i); }
};
using Icone = std::unique_ptr<std::remove_pointer_t<HICON>, ApagaIcone>;

struct ApagaBitmap {
  void operator()(HBITMAP b) const { ::DeleteObject(b); }
};
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, ApagaBitmap>;

// An icon of the picture: a 32-bit colour bitmap with its alpha, which Windows wants straight
// (not premultiplied), and the mask older drawing paths use, set where the picture is clear.
Icone iconeDe(const Imagem& img) {
  const int w = img.largura(), h = img.altura();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Bitmap cor(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!cor || !bits) return nullptr;
  // Mask rows are padded to 16 bits.
  const int passoMascara = (w + 15) / 16 * 2;
  std::vector<std::uint8_t> mascara(static_cast<std::size_t>(passoMascara) * static_cast<std::size_t>(h), 0);
  const std::uint8_t* de = img.pixels();
  auto* para = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      const unsigned a = de[i + 3];
      for (int k = 0; k < 3; ++k)
        para[i + k] = a ? static_cast<std::uint8_t>(std::min(255u, (de[i + k] * 255u + a / 2) / a)) : 0;
      para[i + 3] = static_cast<std::uint8_t>(a);
      if (a == 0)
        mascara[static_cast<std::size_t>(y) * passoMascara + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  Bitmap mono(::CreateBitmap(w, h, 1, 1, mascara.data()));
  if (!mono) return nullptr;
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mono.get();
  info.hbmColor = cor.get();
  return Icone(::CreateIconIndirect(&info));  // copies both bitmaps
}

// The icons this process has given its windows. Windows does not destroy a window's icons, and
// one still shown must not be destroyed; they are kept until the window drops them for new ones
// of ours, or until the process ends.
std::mutex iconesMu;
std::vector<Icone> iconesDados;

void darIcone(HWND hwnd, WPARAM tipo, Icone icone) {
  std::lock_guard trava(iconesMu);
  const auto antigo =
      reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_SETICON, tipo, reinterpret_cast<LPARAM>(icone.get())));
  iconesDados.push_back(std::move(icone));
  if (!antigo) return;
  auto e = std::find_if(iconesDados.begin(), iconesDados.end(), [&](const Icone& i) { return i.get() == antigo; });
  if (e != iconesDados.end()) iconesDados.erase(e);
}

}  // namespace

void definirIcones(JanelaNativa* janela, std::span<const Imagem* const> icones) {
  HWND hwnd = hwndDe(janela);
  if (!hwnd) return;
  std::vector<const Imagem*> lista;
  for (const Imagem* i : icones)
    if (i) lista.push_back(i);
  if (lista.empty()) return;
  // The largest for Alt+Tab and the taskbar, the smallest for the caption; with a single one
  // Windows scales it for the caption itself.
  const auto [menor, maior] =
      std::minmax_element(lista.begin(), lista.end(), [](auto* a, auto* b) { return a->largura() < b->largura(); });
  if (Icone g = iconeDe(**maior)) darIcone(hwnd, ICON_BIG, std::move(g));
  if (lista.size() > 1)
    if (Icone p = iconeDe(**menor)) darIcone(hwnd, ICON_SMALL, std::move(p));
}

bool definirCoresDoTitulo(JanelaNativa* janela, std::uint32_t fundo, std::uint32_t texto) {
  using DefinirAtributo = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  // Not every system has it, so it is looked up at run time, once; the library stays loaded.
  // Only from the system folder: a dwmapi.dll beside the executable is not loaded.
  static const DefinirAtributo definir = [] {
    HMODULE dwm = ::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return dwm ? reinterpret_cast<DefinirAtributo>(
                     reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmSetWindowAttribute")))
               : nullptr;
  }();
  HWND hwnd = hwndDe(janela);
  if (!definir || !hwnd) return false;
  // DWMWA_CAPTION_COLOR and DWMWA_TEXT_COLOR; systems that do not know them ignore them.
  constexpr DWORD corDaLegenda = 35, corDoTextoDaLegenda = 36;
  const COLORREF f = corGdi(fundo), t = corGdi(texto);
  definir(hwnd, corDaLegenda, &f, sizeof f);
  definir(hwnd, corDoTextoDaLegenda, &t, sizeof t);
  return true;
}

}  // namespace plataforma

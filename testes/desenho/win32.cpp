// The Win32 side of a paint pass, a WM_PAINT handler's destination, and of the brand, the icons
// and caption colours Win32 windows are given. Windows only; empty on Linux.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "comum/pixels.hpp"
#include "plataforma/caixa_erro.hpp"
#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/win32/marca_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/logo.hpp"

namespace {

using namespace visualizador;

// A 32-bit top-down DIB of w × h filled with one BGRA value, selected into a DC of its own:
// what a window's DC shows, readable.
class Tela {
 public:
  Tela(int w, int h, std::uint32_t bgra) : w_(w), h_(h) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dib_ = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    px_ = static_cast<std::uint32_t*>(bits);
    for (int i = 0; px_ && i < w * h; ++i) px_[i] = bgra;
    dc_ = ::CreateCompatibleDC(nullptr);
    anterior_ = ::SelectObject(dc_, dib_);
  }
  ~Tela() {
    ::SelectObject(dc_, anterior_);
    ::DeleteDC(dc_);
    ::DeleteObject(dib_);
  }
  HDC dc() const { return dc_; }
  // The colour at (x, y) as 0xRRGGBB: a window shows no alpha.
  std::uint32_t rgb(int x, int y) const {
    ::GdiFlush();
    return px_[y * w_ + x] & 0xFFFFFF;
  }

 private:
  int w_, h_;
  HBITMAP dib_ = nullptr;
  std::uint32_t* px_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ anterior_ = nullptr;
};

TEST(AreaPinturaWin32, CopiaOQuadroInteiroDeUmaVezNoDC) {
  Tela tela(64, 40, 0x00FF00FF);
  plataforma::AreaPinturaWin32 destino(tela.dc(), 64, 40);
  int passadas = 0;
  pintarDuplo(destino, [&](contexto& dc, int w, int h) {
    ++passadas;
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 40);
    // Top and bottom halves apart, so that a picture copied upside down shows.
    preencher(dc, 0, 0, w, h / 2, corAzul);
    preencher(dc, 0, h / 2, w, h - h / 2, corNoite);
    desenho g = novoDesenho(dc);
    g.retangulo(40, 25, 20, 10, 0, corCiano);
  });
  EXPECT_EQ(passadas, 1);
  EXPECT_EQ(tela.rgb(0, 0), corAzul);
  EXPECT_EQ(tela.rgb(63, 19), corAzul);
  EXPECT_EQ(tela.rgb(0, 20), corNoite);
  EXPECT_EQ(tela.rgb(63, 39), corNoite);  // the whole area, to its last pixel
  EXPECT_EQ(tela.rgb(50, 30), corCiano);
}

// What a window's icon holds: its side and its colour bitmap as straight BGRA, top-down.
struct IconeLido {
  int lado = 0;
  std::vector<std::uint32_t> bgra;
  std::uint32_t em(int x, int y) const { return bgra[static_cast<std::size_t>(y) * lado + x]; }
};

IconeLido lerIcone(HICON icone) {
  IconeLido r;
  ICONINFO info{};
  if (!icone || !::GetIconInfo(icone, &info)) return r;
  BITMAP bm{};
  if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bm, &bm) && bm.bmWidth == bm.bmHeight) {
    r.lado = bm.bmWidth;
    r.bgra.resize(static_cast<std::size_t>(r.lado) * r.lado);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), r.lado, -r.lado, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (::GetDIBits(dc, info.hbmColor, 0, r.lado, r.bgra.data(), &bi, DIB_RGB_COLORS) != r.lado) r.lado = 0;
    ::DeleteDC(dc);
  }
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  return r;
}

HICON iconeDaJanela(HWND hwnd, WPARAM tipo) {
  return reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, tipo, 0));
}

// A top-level window that is never shown; null where the system cannot make windows.
HWND novaJanela() {
  static const ATOM classe = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = ::DefWindowProcW;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.lpszClassName = L"TestesDesenhoMarca";
    return ::RegisterClassW(&c);
  }();
  if (!classe) return nullptr;
  return ::CreateWindowExW(0, L"TestesDesenhoMarca", L"marca", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

TEST(AplicarMarca, JanelasRecebemIconesComAlfaDaMesmaDecodificacao) {
  struct Caso {
    double escala;
    int grande, pequeno;
  };
  for (const Caso& c : {Caso{1, 32, 16}, Caso{1.5, 48, 24}}) {
    HWND hwnd = novaJanela();
    if (!hwnd) GTEST_SKIP() << "sem janelas neste sistema: ícones não testados";
    aplicarMarca(plataforma::janelaNativa(hwnd), c.escala);
    const IconeLido g = lerIcone(iconeDaJanela(hwnd, ICON_BIG));
    const IconeLido p = lerIcone(iconeDaJanela(hwnd, ICON_SMALL));
    EXPECT_EQ(g.lado, c.grande);
    EXPECT_EQ(p.lado, c.pequeno);
    for (const IconeLido* i : {&g, &p}) {
      if (i->lado == 0) continue;
      // Straight BGRA for Windows: the corner is transparent, the square opaque corAzul.
      EXPECT_EQ(testes::alfa(i->em(0, 0)), 0u) << i->lado;
      const std::uint32_t azul = i->em(i->lado * 3 / 16, i->lado / 2);
      EXPECT_EQ(testes::alfa(azul), 255u) << i->lado;
      EXPECT_LE(testes::diferenca(azul, pincelGdip(corAzul)), 24u) << std::hex << azul;
    }
    ::DestroyWindow(hwnd);
  }
  EXPECT_EQ(decodificacoesDoLogo(), 1);
}

// A window branded again drops the icons it had from us: nothing piles up per call.
TEST(AplicarMarca, DeNovoNaMesmaJanelaLiberaOsIconesTrocados) {
  HWND hwnd = novaJanela();
  if (!hwnd) GTEST_SKIP() << "sem janelas neste sistema: ícones não testados";
  aplicarMarca(plataforma::janelaNativa(hwnd), 1);
  const HICON grande = iconeDaJanela(hwnd, ICON_BIG), pequeno = iconeDaJanela(hwnd, ICON_SMALL);
  ASSERT_NE(grande, nullptr);
  ASSERT_NE(pequeno, nullptr);
  aplicarMarca(plataforma::janelaNativa(hwnd), 2);
  EXPECT_EQ(lerIcone(iconeDaJanela(hwnd, ICON_BIG)).lado, 64);
  EXPECT_EQ(lerIcone(iconeDaJanela(hwnd, ICON_SMALL)).lado, 32);
  ICONINFO info{};
  EXPECT_FALSE(::GetIconInfo(grande, &info));
  EXPECT_FALSE(::GetIconInfo(pequeno, &info));
  ::DestroyWindow(hwnd);
}

TEST(CoresDoTitulo, DefinidasOndeOSistemaTemODwm) {
  HWND hwnd = novaJanela();
  if (!hwnd) GTEST_SKIP() << "sem janelas neste sistema";
  // Every Windows this program runs on has dwmapi.dll with the function, and so has Wine.
  EXPECT_TRUE(plataforma::definirCoresDoTitulo(plataforma::janelaNativa(hwnd), corNoite, corBranco));
  ::DestroyWindow(hwnd);
}

// The texts of a window's children.
std::vector<std::wstring> textosDosFilhos(HWND janela) {
  std::vector<std::wstring> textos;
  ::EnumChildWindows(
      janela,
      [](HWND filho, LPARAM dados) -> BOOL {
        wchar_t texto[256] = {};
        ::GetWindowTextW(filho, texto, 256);
        reinterpret_cast<std::vector<std::wstring>*>(dados)->emplace_back(texto);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&textos));
  return textos;
}

TEST(ErroJanela, CaixaDoProgramaComOTextoInteiro) {
  HWND teste = novaJanela();
  if (!teste) GTEST_SKIP() << "sem janelas neste sistema: caixa de erro não testada";
  ::DestroyWindow(teste);
  // Accents need the text in UTF-16; "&" must not become a mnemonic.
  const std::string texto = "Não conectou em servidor:7070: senha inválida & recusada";
  std::atomic<bool> voltou{false};
  std::vector<std::wstring> vistos;
  // Closes the box once it shows; ends with nothing seen if erroJanela returns without one.
  std::thread fechar([&] {
    while (!voltou) {
      if (HWND caixa = ::FindWindowW(nullptr, L"Tavel Quimora")) {
        vistos = textosDosFilhos(caixa);
        ::PostMessageW(caixa, WM_COMMAND, IDOK, 0);
        return;
      }
      ::Sleep(20);
    }
  });
  plataforma::erroJanela(texto);
  voltou = true;
  fechar.join();
  EXPECT_NE(std::find(vistos.begin(), vistos.end(), plataforma::windows::largo(texto)), vistos.end());
}

}  // namespace
#endif

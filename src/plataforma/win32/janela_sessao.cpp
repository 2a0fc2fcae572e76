// The session window on Win32: user32 for the window and its input, GDI for the picture.
#include "plataforma/janela_sessao.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "plataforma/janela_sessao_presas.hpp"
#include "plataforma/win32/marca_win32.hpp"
#include "plataforma/win32/user32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {
namespace {

constexpr wchar_t classeJanela[] = L"TavelQuimoraVisualizador";
// Overlapped window with caption, system menu, sizing border, minimise and maximise boxes,
// visible at once.
constexpr DWORD wsJanela = 0x10CF0000;
// Asked for by other threads, handled on the window's.
constexpr UINT wmRepintar = WM_APP;
constexpr UINT wmTitulo = WM_APP + 1;
constexpr WORD idcSeta = 32512;  // the standard arrow cursor

// What other threads may still reach after the window is gone: they hold a share of this, and
// it says whether the window is alive. A handle that is gone may name another window later, so
// nothing is posted once it is cleared.
struct Vivos {
  std::mutex mu;
  HWND janela = nullptr;
  // The latest title asked for, taken by the window's thread: a posted message carries nothing
  // that a destroyed window's dropped queue could leak.
  std::string titulo;
  bool tituloPendente = false;
  std::atomic<bool> repinturaPendente{false};
};

// The physical key of a key message, never 0: its scan code with the extended bit, or, for keys
// made up without one, its virtual key apart from every scan code.
unsigned codigoFisico(WPARAM w, LPARAM l) {
  const unsigned varredura = static_cast<unsigned>(l >> 16) & 0x1FF;
  return varredura != 0 ? varredura : 0x10000u | LOWORD(w);
}

class JanelaWin32 final : public JanelaSessao {
 public:
  explicit JanelaWin32(EventosSessao eventos) : eventos_(std::move(eventos)), vivos_(std::make_shared<Vivos>()) {}

  ~JanelaWin32() override {
    if (!hwnd_) return;
    ::DestroyWindow(hwnd_);
    // The quit that the destruction posted is this window's own, not a caller's loop's.
    MSG m;
    while (::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  static LRESULT CALLBACK procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
      auto* eu = static_cast<JanelaWin32*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      eu->hwnd_ = h;
      ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(eu));
    }
    auto* eu = reinterpret_cast<JanelaWin32*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
    return eu ? eu->tratar(m, w, l) : ::DefWindowProcW(h, m, w, l);
  }

  void aberta(HWND h) {
    std::lock_guard t(vivos_->mu);
    vivos_->janela = h;
  }

  JanelaNativa* nativa() override { return hwnd_ ? janelaNativa(hwnd_) : nullptr; }

  double escala() const override { return escalaDe(hwnd_); }

  void pedirRepintura() override {
    if (vivos_->repinturaPendente.exchange(true)) return;
    std::lock_guard t(vivos_->mu);
    if (!vivos_->janela || !::PostMessageW(vivos_->janela, wmRepintar, 0, 0)) vivos_->repinturaPendente = false;
  }

  void definirTitulo(const std::string& titulo) override {
    std::lock_guard t(vivos_->mu);
    if (!vivos_->janela) return;
    vivos_->titulo = titulo;
    vivos_->tituloPendente = true;
    (void)::PostMessageW(vivos_->janela, wmTitulo, 0, 0);
  }

  void rodar() override {
    MSG m;
    while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }

 private:
  LRESULT tratar(UINT m, WPARAM w, LPARAM l) {
    switch (m) {
      case WM_DESTROY: {
        // Closed while keys or buttons are held: their releases would never come.
        soltarPresas();
        std::lock_guard t(vivos_->mu);
        vivos_->janela = nullptr;
        ::PostQuitMessage(0);
        return 0;
      }
      case WM_NCDESTROY: {
        HWND h = std::exchange(hwnd_, nullptr);
        ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        return ::DefWindowProcW(h, m, w, l);
      }
      case WM_PAINT:
        desenhar();
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the picture covers the whole area; before the first one nothing is painted
      case wmRepintar:
        // Cleared before the area is invalidated: a frame stored after this asks again.
        vivos_->repinturaPendente = false;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
      case wmTitulo: {
        std::string titulo;
        {
          std::lock_guard t(vivos_->mu);
          if (!std::exchange(vivos_->tituloPendente, false)) return 0;
          titulo = std::move(vivos_->titulo);
        }
        ::SetWindowTextW(hwnd_, windows::largo(titulo).c_str());
        return 0;
      }
      // System keys too: consumed here, Alt+F4 and F10 go to the remote computer and the default
      // handling never closes the window or opens its menu.
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYUP: {
        const bool desce = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
        const TeclaWindows t{LOWORD(w), ((l >> 24) & 1) != 0};
        presas_.tecla(codigoFisico(w, l), std::span(&t, 1), desce);
        if (eventos_.tecla) eventos_.tecla(t, desce);
        return 0;
      }
      case WM_MOUSEMOVE:
        lerPonto(l);
        if (eventos_.mover) eventos_.mover(ultimo_.x, ultimo_.y, ultimo_.largura, ultimo_.altura);
        return 0;
      case WM_LBUTTONDOWN:
        return botao(BotaoSessao::Esquerdo, true, l);
      case WM_LBUTTONUP:
        return botao(BotaoSessao::Esquerdo, false, l);
      case WM_RBUTTONDOWN:
        return botao(BotaoSessao::Direito, true, l);
      case WM_RBUTTONUP:
        return botao(BotaoSessao::Direito, false, l);
      case WM_MBUTTONDOWN:
        return botao(BotaoSessao::Meio, true, l);
      case WM_MBUTTONUP:
        return botao(BotaoSessao::Meio, false, l);
      case WM_MOUSEWHEEL:
        if (eventos_.roda) eventos_.roda(GET_WHEEL_DELTA_WPARAM(w));
        return 0;
      case WM_KILLFOCUS:
        soltarPresas();
        break;
      default:
        break;
    }
    return ::DefWindowProcW(hwnd_, m, w, l);
  }

  // Client coordinates as the message gives them, signed (left of or above the area they are
  // negative), with the client size of the moment.
  void lerPonto(LPARAM l) {
    RECT r{};
    ::GetClientRect(hwnd_, &r);
    ultimo_ = {static_cast<std::int16_t>(LOWORD(l)), static_cast<std::int16_t>(HIWORD(l)), r.right - r.left,
               r.bottom - r.top};
  }

  LRESULT botao(BotaoSessao b, bool desce, LPARAM l) {
    lerPonto(l);
    // A release of a button let go already, when the focus went, is not sent twice.
    if (presas_.botao(b, desce) && eventos_.botao)
      eventos_.botao(b, desce, ultimo_.x, ultimo_.y, ultimo_.largura, ultimo_.altura);
    return 0;
  }

  // The releases of what is still held go now: the real ones will reach another window.
  void soltarPresas() {
    for (const auto& s : presas_.soltarTodas()) {
      if (s.ehTecla && eventos_.tecla) eventos_.tecla(s.tecla, false);
      if (!s.ehTecla && eventos_.botao)
        eventos_.botao(s.botao, false, ultimo_.x, ultimo_.y, ultimo_.largura, ultimo_.altura);
    }
  }

  void desenhar() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(hwnd_, &ps);
    if (dc && eventos_.comQuadro) {
      RECT r{};
      ::GetClientRect(hwnd_, &r);
      const int cl = r.right - r.left, ca = r.bottom - r.top;
      if ((cl != areaInformada_.x || ca != areaInformada_.y) && eventos_.area) {
        areaInformada_ = {cl, ca};
        eventos_.area(cl, ca);
      }
      eventos_.comQuadro([&](const std::uint8_t* bgra, int largura, int altura, std::uint64_t) {
        if (largura <= 0 || altura <= 0 || cl <= 0 || ca <= 0) return;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = largura;
        bi.bmiHeader.biHeight = -altura;  // rows top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        ::SetStretchBltMode(dc, HALFTONE);
        // Halftone stretching leaves the brush origin undefined until it is set again.
        ::SetBrushOrgEx(dc, 0, 0, nullptr);
        ::StretchDIBits(dc, 0, 0, cl, ca, 0, 0, largura, altura, bgra, &bi, DIB_RGB_COLORS, SRCCOPY);
      });
    }
    ::EndPaint(hwnd_, &ps);
  }

  struct Ponto {
    int x = 0, y = 0, largura = 0, altura = 0;
  };

  EventosSessao eventos_;
  std::shared_ptr<Vivos> vivos_;
  HWND hwnd_ = nullptr;  // the window's thread's own view: null once it is destroyed
  Pressionadas presas_;
  Ponto ultimo_;                 // the pointer's last position seen, for releases made up when the focus goes
  POINT areaInformada_{-1, -1};  // the client size last told through eventos_.area
};

}  // namespace

base::Resultado<std::unique_ptr<JanelaSessao>> JanelaSessao::abrir(const std::string& titulo, int largura, int altura,
                                                                   EventosSessao eventos) {
  pedirDpiPorMonitor();
  HINSTANCE modulo = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW classe{};
  classe.cbSize = sizeof classe;
  classe.style = 0;  // no double-click messages: every click is a press and a release
  classe.lpfnWndProc = JanelaWin32::procedimento;
  classe.hInstance = modulo;
  classe.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(idcSeta));
  classe.lpszClassName = classeJanela;
  // A second window finds the class registered already.
  (void)::RegisterClassExW(&classe);

  auto j = std::make_unique<JanelaWin32>(std::move(eventos));
  HWND h = ::CreateWindowExW(0, classeJanela, windows::largo(titulo).c_str(), wsJanela, CW_USEDEFAULT, CW_USEDEFAULT,
                             largura, altura, nullptr, nullptr, modulo, j.get());
  if (!h) return base::falha(windows::erroDe("CreateWindowExW", "", ::GetLastError()));
  j->aberta(h);
  return std::unique_ptr<JanelaSessao>(std::move(j));
}

}  // namespace plataforma

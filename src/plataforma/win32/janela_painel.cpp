// The panel window on Win32: the top-level window and its procedure, its size and place, its
// loop, timers and posted work.
#include <algorithm>
#include <utility>

#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/win32/janela_painel_win32.hpp"
#include "plataforma/win32/marca_win32.hpp"
#include "plataforma/win32/user32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {
namespace painel_win32 {

namespace {

constexpr WORD idcSeta = 32512;  // the standard arrow cursor
// The shortest timer interval, as on the other side: a zero interval would keep the loop busy.
constexpr int intervaloMinimoMs = 10;

// Both classes, once per process: the same arrow, no icon, no background, no menu, no extra bytes.
void registrarClasses(WNDPROC painel, WNDPROC lista) {
  HINSTANCE modulo = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.hInstance = modulo;
  c.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(idcSeta));
  c.style = 0;
  c.lpfnWndProc = painel;
  c.lpszClassName = classePainel;
  // A second panel finds the classes registered already.
  (void)::RegisterClassExW(&c);
  // Without double-click messages the list would see two clicks where the user made a double-click.
  c.style = CS_DBLCLKS;
  c.lpfnWndProc = lista;
  c.lpszClassName = classeLista;
  (void)::RegisterClassExW(&c);
}

}  // namespace

JanelaPainelWin32::JanelaPainelWin32(EventosPainel eventos)
    : eventos_(std::move(eventos)), vivos_(std::make_shared<Vivos>()) {}

JanelaPainelWin32::~JanelaPainelWin32() {
  if (hwnd_) {
    encerrar();
    ::DestroyWindow(hwnd_);
    // The quit that the destruction posted is this window's own, not a caller's loop's.
    MSG m;
    while (::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  for (auto& [cor, pincel] : pinceis_) ::DeleteObject(pincel);
}

base::Vazio JanelaPainelWin32::criar(const std::string& titulo) {
  pedirDpiPorMonitor();
  registrarClasses(procedimento, procedimentoLista);
  HWND h = ::CreateWindowExW(0, classePainel, windows::largo(titulo).c_str(), wsPainel, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  if (!h) return base::falha(windows::erroDe("CreateWindowExW", "", ::GetLastError()));
  std::lock_guard t(vivos_->mu);
  vivos_->janela = h;
  return {};
}

LRESULT CALLBACK JanelaPainelWin32::procedimento(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE) {
    auto* eu = static_cast<JanelaPainelWin32*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    eu->hwnd_ = h;
    ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(eu));
  }
  auto* eu = reinterpret_cast<JanelaPainelWin32*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
  return eu ? eu->tratar(m, w, l) : ::DefWindowProcW(h, m, w, l);
}

LRESULT JanelaPainelWin32::tratar(UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCDESTROY) {
    HWND h = std::exchange(hwnd_, nullptr);
    lista_ = nullptr;
    for (auto& c : controles_) c.hwnd = nullptr;
    ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    return ::DefWindowProcW(h, m, w, l);
  }
  if (m == WM_CLOSE) {
    // From here on the window is going: the focus its fields lose as it goes is nobody's news.
    encerrar();
    ::DestroyWindow(hwnd_);
    return 0;
  }
  if (m == WM_DESTROY) {
    encerrar();
    ::PostQuitMessage(0);
    return 0;
  }
  // While the window goes, its children lose the focus and report it: nobody is listening.
  if (encerrada_) return ::DefWindowProcW(hwnd_, m, w, l);
  switch (m) {
    case WM_PAINT:
      pintarJanela(hwnd_, eventos_.pintar);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint pass covers the whole client area
    case WM_SETCURSOR:
      if (ehBotao(reinterpret_cast<HWND>(w))) {
        ::SetCursor(cursorMao());
        return 1;
      }
      break;
    case WM_DRAWITEM:
      if (desenharBotao(*reinterpret_cast<const DRAWITEMSTRUCT*>(l))) return 1;
      break;
    case WM_COMMAND:
      return comando(w, l);
    case WM_TIMER:
      if (temporizadores_.contains(static_cast<int>(w))) {
        if (eventos_.temporizador) eventos_.temporizador(static_cast<int>(w));
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
      if (HBRUSH b = corDoCampo(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l)))
        return reinterpret_cast<LRESULT>(b);
      break;
    case WM_MOUSEWHEEL:
      if (eventos_.roda) eventos_.roda(GET_WHEEL_DELTA_WPARAM(w));
      return 0;
    case WM_ACTIVATE:
      ativacao(w);
      return 0;
    case WM_DPICHANGED: {
      // The rectangle the system suggests keeps the window where it was, in the new DPI's pixels.
      const RECT* r = reinterpret_cast<const RECT*>(l);
      ::SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      // The panel then lays itself out again at the new scale, as if it had started there.
      if (eventos_.escalaMudou) eventos_.escalaMudou();
      return 0;
    }
    case wmPostado: {
      {
        // Cleared before the work runs: a post made from here on asks again.
        std::lock_guard t(vivos_->mu);
        vivos_->pendente = false;
      }
      if (eventos_.postado) eventos_.postado();
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, m, w, l);
}

void JanelaPainelWin32::encerrar() {
  encerrada_ = true;
  {
    std::lock_guard t(vivos_->mu);
    vivos_->janela = nullptr;
  }
  for (int id : temporizadores_) ::KillTimer(hwnd_, static_cast<UINT_PTR>(id));
  temporizadores_.clear();
}

// The focus goes back where it was when the user comes back to the window, as in a dialog box:
// left alone, the window itself would take it.
void JanelaPainelWin32::ativacao(WPARAM w) {
  if (LOWORD(w) == WA_INACTIVE) {
    HWND f = ::GetFocus();
    focoSalvo_ = f && ::IsChild(hwnd_, f) ? f : nullptr;
  } else if (focoSalvo_ && ::IsWindow(focoSalvo_) && ::IsChild(hwnd_, focoSalvo_) && ::IsWindowVisible(focoSalvo_)) {
    ::SetFocus(focoSalvo_);
  } else if (HWND f = ::GetFocus(); f != hwnd_ && !::IsChild(hwnd_, f)) {
    ::SetFocus(hwnd_);
  }
}

JanelaNativa* JanelaPainelWin32::nativa() { return hwnd_ ? janelaNativa(hwnd_) : nullptr; }

double JanelaPainelWin32::escala() const { return escalaDe(hwnd_); }

void JanelaPainelWin32::definirTamanho(int largura, int altura) {
  if (!hwnd_) return;
  largura = std::max(1, largura);
  altura = std::max(1, altura);
  using AjustarParaDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto ajustarParaDpi = funcaoDoUser32<AjustarParaDpi>("AdjustWindowRectExForDpi");
  RECT r{0, 0, largura, altura};
  // The frame at the window's own DPI where the system can say it; the system's otherwise.
  const UINT dpi = dpiDe(hwnd_);
  if (!(ajustarParaDpi && dpi != 0 && ajustarParaDpi(&r, wsPainel, FALSE, 0, dpi)))
    ::AdjustWindowRectEx(&r, wsPainel, FALSE, 0);
  int w = r.right - r.left, h = r.bottom - r.top;
  // Centred until the user has seen the window; after that (a change of DPI) it stays put.
  const UINT mover = ::IsWindowVisible(hwnd_) ? SWP_NOMOVE : 0;
  auto colocar = [&] {
    ::SetWindowPos(hwnd_, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2, (::GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                   w, h, SWP_NOZORDER | SWP_NOACTIVATE | mover);
  };
  colocar();
  // A frame the arithmetic did not foresee (a theme's, a caption wrapped) is made up for once.
  RECT c{};
  ::GetClientRect(hwnd_, &c);
  const int dw = largura - (c.right - c.left), dh = altura - (c.bottom - c.top);
  if (dw != 0 || dh != 0) {
    w += dw;
    h += dh;
    colocar();
  }
}

void JanelaPainelWin32::mostrarJanela() {
  if (!hwnd_) return;
  // A control given the focus while the window was hidden takes it now, and whenever the window
  // is activated until the focus moves.
  if (focoPendente_) focoSalvo_ = std::exchange(focoPendente_, nullptr);
  ::ShowWindow(hwnd_, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd_);
  if (focoSalvo_) darFoco(focoSalvo_);
  ::UpdateWindow(hwnd_);
}

// Keys that move between controls (Tab, Shift+Tab) and Enter go through the dialog manager,
// which takes the controls in order of creation, the children's order.
void JanelaPainelWin32::rodar() {
  MSG m;
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (hwnd_ && ::IsDialogMessageW(hwnd_, &m)) continue;
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

void pintarJanela(HWND h, const std::function<void(AreaPintura&)>& pintor) {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(h, &ps);
  if (dc && pintor) {
    RECT r{};
    ::GetClientRect(h, &r);
    AreaPinturaWin32 area(dc, r.right - r.left, r.bottom - r.top);
    pintor(area);
  }
  ::EndPaint(h, &ps);
}

void JanelaPainelWin32::iniciarTemporizador(int id, int intervaloMs) {
  if (!hwnd_ || encerrada_) return;
  // The same id again replaces the timer.
  if (::SetTimer(hwnd_, static_cast<UINT_PTR>(id), static_cast<UINT>(std::max(intervaloMinimoMs, intervaloMs)),
                 nullptr))
    temporizadores_.insert(id);
}

void JanelaPainelWin32::postar() {
  std::lock_guard t(vivos_->mu);
  if (!vivos_->janela || vivos_->pendente) return;
  vivos_->pendente = ::PostMessageW(vivos_->janela, wmPostado, 0, 0) != 0;
}

}  // namespace painel_win32

base::Resultado<std::unique_ptr<JanelaPainel>> JanelaPainel::criar(const std::string& titulo, EventosPainel eventos) {
  auto j = std::make_unique<painel_win32::JanelaPainelWin32>(std::move(eventos));
  if (auto r = j->criar(titulo); !r) return base::falha(r.error());
  return std::unique_ptr<JanelaPainel>(std::move(j));
}

}  // namespace plataforma

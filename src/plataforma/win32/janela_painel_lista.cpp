// The panel's list area: a child of its own class, painted by the viewer, its pointer events in
// device pixels with the system's click, double-click and right-click, and the hand where the
// viewer says.
#include <windowsx.h>

#include "plataforma/win32/janela_painel_win32.hpp"
#include "plataforma/win32/user32.hpp"

namespace plataforma::painel_win32 {

HWND JanelaPainelWin32::novaLista(Controle c) { return novoFilho(classeLista, L"", 0, c); }

LRESULT CALLBACK JanelaPainelWin32::procedimentoLista(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE)
    ::SetWindowLongPtrW(h, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  auto* eu = reinterpret_cast<JanelaPainelWin32*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
  if (m == WM_NCDESTROY) ::SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  // Only the list the window knows: before it is recorded, and once the window goes, nothing.
  if (!eu || eu->encerrada_ || h != eu->lista_) return ::DefWindowProcW(h, m, w, l);
  return eu->tratarLista(m, w, l);
}

LRESULT JanelaPainelWin32::tratarLista(UINT m, WPARAM w, LPARAM l) {
  const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  switch (m) {
    case WM_PAINT:
      pintarJanela(lista_, eventos_.pintarLista);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (LOWORD(l) == HTCLIENT && eventos_.listaMao) {
        POINT p{};
        ::GetCursorPos(&p);
        ::ScreenToClient(lista_, &p);
        if (eventos_.listaMao(p.x, p.y)) {
          ::SetCursor(cursorMao());
          return 1;
        }
      }
      break;
    case WM_MOUSEMOVE:
      // The leave notice is asked for once and again after each one that came.
      if (!rastreando_) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, lista_, 0};
        rastreando_ = ::TrackMouseEvent(&t) != 0;
      }
      if (eventos_.listaMovimento) eventos_.listaMovimento(x, y);
      return 0;
    case WM_MOUSELEAVE:
      rastreando_ = false;
      if (eventos_.listaSaida) eventos_.listaSaida();
      return 0;
    case WM_LBUTTONDOWN:
      if (eventos_.listaClique) eventos_.listaClique(x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (eventos_.listaDuploClique) eventos_.listaDuploClique(x, y);
      return 0;
    case WM_RBUTTONUP:
      if (eventos_.listaCliqueDireito) eventos_.listaCliqueDireito(x, y);
      return 0;
    default:
      break;
  }
  // The wheel among them: the default handling hands it to the panel.
  return ::DefWindowProcW(lista_, m, w, l);
}

}  // namespace plataforma::painel_win32

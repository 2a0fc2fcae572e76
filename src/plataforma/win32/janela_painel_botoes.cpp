// The panel's buttons: Windows buttons for the pointer, the keyboard and the focus, whose whole
// look is the viewer's.
#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/win32/janela_painel_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma::painel_win32 {

HWND JanelaPainelWin32::novoBotao(bool tabulavel, const std::string& legenda, Controle c) {
  // The caption is the window's text too, for whoever reads the screen; it is never drawn by it.
  return novoFilho(L"BUTTON", windows::largo(legenda), BS_OWNERDRAW | (tabulavel ? WS_TABSTOP : 0), c);
}

bool JanelaPainelWin32::ehBotao(HWND h) const {
  const ControleWin32* k = controle(controleDe(h));
  return k && (k->tipo == TipoControle::Botao || k->tipo == TipoControle::BotaoSemTab);
}

// One whole button, painted off screen by the viewer and copied onto the item's DC.
bool JanelaPainelWin32::desenharBotao(const DRAWITEMSTRUCT& di) {
  if (di.CtlType != ODT_BUTTON || !ehBotao(di.hwndItem)) return false;
  if (!eventos_.pintarBotao) return true;
  const int w = di.rcItem.right - di.rcItem.left, h = di.rcItem.bottom - di.rcItem.top;
  if (w <= 0 || h <= 0) return true;
  // The destination copies to (0, 0): the item's corner is put there.
  POINT antes{};
  ::SetViewportOrgEx(di.hDC, di.rcItem.left, di.rcItem.top, &antes);
  AreaPinturaWin32 area(di.hDC, w, h);
  const EstadoBotao estado{(di.itemState & ODS_SELECTED) != 0,
                           (di.itemState & ODS_FOCUS) != 0 && (di.itemState & ODS_NOFOCUSRECT) == 0};
  eventos_.pintarBotao(controleDe(di.hwndItem), area, estado);
  ::SetViewportOrgEx(di.hDC, antes.x, antes.y, nullptr);
  return true;
}

}  // namespace plataforma::painel_win32

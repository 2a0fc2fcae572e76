// The panel window's modal pop-ups: the yes/no question and the list's menu. Both wait in a loop
// of the system's, in which timers and posted work go on being handled.
#include <memory>
#include <string>
#include <type_traits>

#include "plataforma/win32/janela_painel_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma::painel_win32 {

namespace {

constexpr wchar_t legendaCaixa[] = L"Tavel Quimora";

struct ApagaMenu {
  void operator()(HMENU m) const { ::DestroyMenu(m); }
};

// A menu item's text shows "&" as itself, not as the mark of a shortcut letter.
std::wstring semAtalho(const std::string& texto) {
  std::wstring r;
  for (wchar_t c : windows::largo(texto)) {
    if (c == L'&') r += L'&';
    r += c;
  }
  return r;
}

}  // namespace

bool JanelaPainelWin32::confirmar(const std::string& texto) {
  if (!hwnd_ || encerrada_) return false;
  return ::MessageBoxW(hwnd_, windows::largo(texto).c_str(), legendaCaixa, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int JanelaPainelWin32::menu(const std::vector<ItemMenu>& itens, int x, int y) {
  if (!hwnd_ || !lista_ || encerrada_ || itens.empty()) return 0;
  std::unique_ptr<std::remove_pointer_t<HMENU>, ApagaMenu> m(::CreatePopupMenu());
  if (!m) return 0;
  for (const auto& item : itens)
    ::AppendMenuW(m.get(), MF_STRING | (item.ativo ? MF_ENABLED : MF_GRAYED), static_cast<UINT_PTR>(item.id),
                  semAtalho(item.texto).c_str());
  POINT p{x, y};
  ::ClientToScreen(lista_, &p);
  // The choice comes back here, not as a command to the window.
  const int escolhido = static_cast<int>(
      ::TrackPopupMenu(m.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y,
                       0, hwnd_, nullptr));
  // The menu had the mouse to itself: a leave notice may never come. Where the pointer is now
  // says whether a row is still under it (the next move over the list asks for the notice again).
  POINT c{};
  rastreando_ = false;
  if (lista_ && ::GetCursorPos(&c) && ::WindowFromPoint(c) != lista_ && eventos_.listaSaida) eventos_.listaSaida();
  return escolhido;
}

}  // namespace plataforma::painel_win32

// The panel window's controls: making them, placing and showing them, their text and focus, and
// the text fields' own look and events.
#include <algorithm>

#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/win32/janela_painel_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma::painel_win32 {

namespace {

constexpr wchar_t caractereSenha = 0x25CF;  // "●"
// A field's text is read into this many UTF-16 units, its NUL included.
constexpr int unidadesTextoCampo = 1024;
// The EDIT class's own procedure, which the fields' procedure hands everything else to.
WNDPROC procedimentoEdit = nullptr;

bool ehCampo(TipoControle t) { return t == TipoControle::Campo || t == TipoControle::CampoSenha; }

}  // namespace

const ControleWin32* JanelaPainelWin32::controle(Controle c) const {
  if (c < 1 || static_cast<std::size_t>(c) > controles_.size()) return nullptr;
  return &controles_[static_cast<std::size_t>(c) - 1];
}

HWND JanelaPainelWin32::hwndDe(Controle c) const {
  const ControleWin32* k = controle(c);
  return k ? k->hwnd : nullptr;
}

Controle JanelaPainelWin32::controleDe(HWND h) const {
  if (!h) return 0;
  for (std::size_t i = 0; i < controles_.size(); ++i)
    if (controles_[i].hwnd == h) return static_cast<Controle>(i + 1);
  return 0;
}

Controle JanelaPainelWin32::criarControle(TipoControle tipo, const std::string& texto,
                                          const AparenciaCampo& aparencia) {
  const auto c = static_cast<Controle>(controles_.size() + 1);
  HWND h = nullptr;
  if (hwnd_) {
    switch (tipo) {
      case TipoControle::Campo:
      case TipoControle::CampoSenha:
        h = novoCampo(tipo == TipoControle::CampoSenha, aparencia, c);
        if (h && !texto.empty()) ::SetWindowTextW(h, windows::largo(texto).c_str());
        break;
      case TipoControle::Botao:
      case TipoControle::BotaoSemTab:
        h = novoBotao(tipo == TipoControle::Botao, texto, c);
        break;
      case TipoControle::Lista:
        h = novaLista(c);
        lista_ = h;
        break;
    }
  }
  const bool botao = tipo == TipoControle::Botao || tipo == TipoControle::BotaoSemTab;
  controles_.push_back({tipo, h, botao ? texto : std::string(), aparencia});
  return c;
}

// A hidden child at (0, 0), 10 × 10 pixels, numbered after the control; children in order of
// creation are the order Tab follows.
HWND JanelaPainelWin32::novoFilho(const wchar_t* classe, const std::wstring& texto, DWORD estilo, Controle c) {
  return ::CreateWindowExW(0, classe, texto.c_str(), estilo | WS_CHILD, 0, 0, 10, 10, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(primeiroIdControle + c)),
                           ::GetModuleHandleW(nullptr), this);
}

HWND JanelaPainelWin32::novoCampo(bool senha, const AparenciaCampo& aparencia, Controle c) {
  // No border: the viewer paints the frame around the field.
  HWND e = novoFilho(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | (senha ? ES_PASSWORD : 0), c);
  if (!e) return nullptr;
  if (senha) ::SendMessageW(e, EM_SETPASSWORDCHAR, caractereSenha, 0);
  if (aparencia.fonte) ::SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(aparencia.fonte->nativa().fonte), TRUE);
  // The wheel reaches the focused window; over a field it is the panel's wheel still.
  procedimentoEdit = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&JanelaPainelWin32::procedimentoCampo)));
  return e;
}

LRESULT CALLBACK JanelaPainelWin32::procedimentoCampo(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEWHEEL) {
    if (HWND pai = ::GetParent(h)) return ::SendMessageW(pai, m, w, l);
    return 0;
  }
  // Ctrl+A selects the whole text, as in every other text field the user meets; the EDIT control
  // alone would only beep.
  if (m == WM_CHAR && w == 0x01) {
    ::SendMessageW(h, EM_SETSEL, 0, -1);
    return 0;
  }
  return ::CallWindowProcW(procedimentoEdit, h, m, w, l);
}

// The fields' colours; a brush per background colour, kept while the window lives.
HBRUSH JanelaPainelWin32::corDoCampo(HDC dc, HWND campo) {
  const ControleWin32* k = controle(controleDe(campo));
  if (!k || !ehCampo(k->tipo)) return nullptr;
  ::SetTextColor(dc, corGdi(k->aparencia.corTexto));
  ::SetBkColor(dc, corGdi(k->aparencia.corFundo));
  HBRUSH& b = pinceis_[k->aparencia.corFundo];
  if (!b) b = ::CreateSolidBrush(corGdi(k->aparencia.corFundo));
  return b;
}

// The fields' focus notices; every other command is a button's click or a dialog key.
LRESULT JanelaPainelWin32::comando(WPARAM w, LPARAM l) {
  HWND de = reinterpret_cast<HWND>(l);
  const Controle c = controleDe(de);
  const ControleWin32* k = controle(c);
  if (k && ehCampo(k->tipo)) {
    if (HIWORD(w) == EN_SETFOCUS || HIWORD(w) == EN_KILLFOCUS) {
      if (eventos_.focoCampo) eventos_.focoCampo(c, HIWORD(w) == EN_SETFOCUS);
    }
    return 0;
  }
  if (k && HIWORD(w) == BN_CLICKED) {
    if (eventos_.clique) eventos_.clique(c);
    return 0;
  }
  // Enter, which the dialog manager reports as IDOK: on a button it presses the button, as Space
  // does; anywhere else it is the panel's Enter.
  if (!de && LOWORD(w) == IDOK) {
    const Controle f = controleDe(::GetFocus());
    if (ehBotao(hwndDe(f))) {
      if (eventos_.clique) eventos_.clique(f);
    } else if (eventos_.enter) {
      eventos_.enter();
    }
  }
  return 0;
}

void JanelaPainelWin32::colocar(Controle c, int x, int y, int largura, int altura) {
  if (HWND h = hwndDe(c))
    ::SetWindowPos(h, nullptr, x, y, std::max(0, largura), std::max(0, altura), SWP_NOZORDER | SWP_NOACTIVATE);
}

void JanelaPainelWin32::mostrar(Controle c, bool visivel) {
  HWND h = hwndDe(c);
  if (!h) return;
  // A hidden control keeps the focus it had, and keys would go on reaching it unseen.
  if (!visivel && (::GetFocus() == h || focoPendente_ == h)) {
    if (focoPendente_ == h) focoPendente_ = nullptr;
    if (::GetFocus() == h) ::SetFocus(hwnd_);
  }
  ::ShowWindow(h, visivel ? SW_SHOW : SW_HIDE);
}

// Marked shown, whether or not the window itself is.
bool JanelaPainelWin32::visivel(Controle c) const {
  HWND h = hwndDe(c);
  return h && (::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string JanelaPainelWin32::texto(Controle c) const {
  const ControleWin32* k = controle(c);
  if (!k || !k->hwnd) return "";
  if (!ehCampo(k->tipo)) return k->legenda;
  wchar_t buffer[unidadesTextoCampo];
  const int n = ::GetWindowTextW(k->hwnd, buffer, unidadesTextoCampo);
  std::wstring_view lido(buffer, static_cast<std::size_t>(std::max(0, n)));
  std::string r = windows::estreito(lido.substr(0, lido.find(L'\0')));
  // The password read stays in this buffer no longer than needed.
  ::SecureZeroMemory(buffer, sizeof buffer);
  return r;
}

void JanelaPainelWin32::definirTexto(Controle c, const std::string& texto) {
  const std::size_t i = static_cast<std::size_t>(c) - 1;
  if (!controle(c) || !controles_[i].hwnd || controles_[i].tipo == TipoControle::Lista) return;
  auto& k = controles_[i];
  if (!ehCampo(k.tipo)) {
    k.legenda = texto;
    // Seen by accessibility tools; the viewer paints the caption.
    ::SetWindowTextW(k.hwnd, windows::largo(texto).c_str());
    ::InvalidateRect(k.hwnd, nullptr, FALSE);
    return;
  }
  ::SetWindowTextW(k.hwnd, windows::largo(texto).c_str());
}

void JanelaPainelWin32::definirFonte(Controle c, const Fonte* fonte) {
  if (!controle(c)) return;
  auto& k = controles_[static_cast<std::size_t>(c) - 1];
  if (!k.hwnd || !ehCampo(k.tipo)) return;
  k.aparencia.fonte = fonte;
  // Null gives the field the system's font back.
  ::SendMessageW(k.hwnd, WM_SETFONT, fonte ? reinterpret_cast<WPARAM>(fonte->nativa().fonte) : 0, TRUE);
}

void JanelaPainelWin32::darFoco(HWND h) {
  if (!::IsWindow(h) || !::IsWindowVisible(h)) return;
  ::SetFocus(h);
  const ControleWin32* k = controle(controleDe(h));
  // Unlike moving there with Tab, giving a field the focus leaves its text unselected.
  if (k && ehCampo(k->tipo)) ::SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

void JanelaPainelWin32::focar(Controle c) {
  const ControleWin32* k = controle(c);
  if (!k || !k->hwnd || k->tipo == TipoControle::Lista) return;
  // The window is not shown yet: the focus goes there when it is.
  if (!::IsWindowVisible(hwnd_)) {
    focoPendente_ = k->hwnd;
    return;
  }
  darFoco(k->hwnd);
}

void JanelaPainelWin32::invalidar(Controle c) {
  HWND h = c == 0 ? hwnd_ : hwndDe(c);
  if (h) ::InvalidateRect(h, nullptr, FALSE);
}

}  // namespace plataforma::painel_win32

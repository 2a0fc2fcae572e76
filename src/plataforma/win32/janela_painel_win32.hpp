#pragma once
// The panel window on Win32, shared by the files that make it: the window, its procedure and its
// loop, the controls, the painted buttons, the list area and the modal pop-ups.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plataforma/janela_painel.hpp"

namespace plataforma::painel_win32 {

inline constexpr wchar_t classePainel[] = L"TavelQuimoraPainel";
inline constexpr wchar_t classeLista[] = L"TavelQuimoraLista";
// WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN: a title bar, a system menu and a
// minimise box; neither resizable nor maximisable.
inline constexpr DWORD wsPainel = 0x02CA0000;
// Work posted from other threads is due.
inline constexpr UINT wmPostado = WM_APP;
// Controls get ids from here on, above IDOK and IDCANCEL, which the dialog keys send.
inline constexpr int primeiroIdControle = 1000;

// What other threads may still reach after the window is gone: they hold a share of this. A
// handle that is gone may name another window later, so nothing is posted once it is cleared.
struct Vivos {
  std::mutex mu;
  HWND janela = nullptr;
  bool pendente = false;  // a wmPostado is on its way: more posts ride on it
};

// One paint pass of a window by the viewer's painter, on the DC the system gives for it.
void pintarJanela(HWND h, const std::function<void(AreaPintura&)>& pintor);

struct ControleWin32 {
  TipoControle tipo;
  HWND hwnd = nullptr;       // owned by the window; null once it is gone
  std::string legenda;       // a button's caption, which the viewer paints
  AparenciaCampo aparencia;  // a field's colours
};

class JanelaPainelWin32 final : public JanelaPainel {
 public:
  explicit JanelaPainelWin32(EventosPainel eventos);
  ~JanelaPainelWin32() override;
  JanelaPainelWin32(const JanelaPainelWin32&) = delete;
  JanelaPainelWin32& operator=(const JanelaPainelWin32&) = delete;

  [[nodiscard]] base::Vazio criar(const std::string& titulo);

  JanelaNativa* nativa() override;
  double escala() const override;
  void definirTamanho(int largura, int altura) override;
  void mostrarJanela() override;
  void rodar() override;

  Controle criarControle(TipoControle tipo, const std::string& texto, const AparenciaCampo& aparencia) override;
  void colocar(Controle c, int x, int y, int largura, int altura) override;
  void mostrar(Controle c, bool visivel) override;
  bool visivel(Controle c) const override;
  std::string texto(Controle c) const override;
  void definirTexto(Controle c, const std::string& texto) override;
  void definirFonte(Controle c, const Fonte* fonte) override;
  void focar(Controle c) override;
  void invalidar(Controle c) override;

  void iniciarTemporizador(int id, int intervaloMs) override;
  void postar() override;

  bool confirmar(const std::string& texto) override;
  int menu(const std::vector<ItemMenu>& itens, int x, int y) override;

 private:
  static LRESULT CALLBACK procedimento(HWND h, UINT m, WPARAM w, LPARAM l);
  static LRESULT CALLBACK procedimentoLista(HWND h, UINT m, WPARAM w, LPARAM l);
  static LRESULT CALLBACK procedimentoCampo(HWND h, UINT m, WPARAM w, LPARAM l);
  LRESULT tratar(UINT m, WPARAM w, LPARAM l);
  LRESULT tratarLista(UINT m, WPARAM w, LPARAM l);

  const ControleWin32* controle(Controle c) const;
  HWND hwndDe(Controle c) const;
  Controle controleDe(HWND h) const;
  bool ehBotao(HWND h) const;

  // Each makes its kind of control as a hidden child; criarControle records it.
  HWND novoFilho(const wchar_t* classe, const std::wstring& texto, DWORD estilo, Controle c);
  HWND novoCampo(bool senha, const AparenciaCampo& aparencia, Controle c);
  HWND novoBotao(bool tabulavel, const std::string& legenda, Controle c);
  HWND novaLista(Controle c);

  bool desenharBotao(const DRAWITEMSTRUCT& di);
  LRESULT comando(WPARAM w, LPARAM l);
  HBRUSH corDoCampo(HDC dc, HWND campo);
  void ativacao(WPARAM w);
  // The focus to a shown control; a field's text is left unselected.
  void darFoco(HWND h);
  // The window is going: nothing of the viewer is reached from here on.
  void encerrar();

  EventosPainel eventos_;
  std::shared_ptr<Vivos> vivos_;
  HWND hwnd_ = nullptr;   // the window's thread's own view: null once it is destroyed
  HWND lista_ = nullptr;  // the list area, where menus open
  bool encerrada_ = false;
  std::vector<ControleWin32> controles_;
  std::map<std::uint32_t, HBRUSH> pinceis_;  // the fields' backgrounds by colour, owned
  std::set<int> temporizadores_;
  HWND focoSalvo_ = nullptr;     // the control that had the focus when the window was left
  HWND focoPendente_ = nullptr;  // focused before the window was shown
  bool rastreando_ = false;      // a leave notice of the list has been asked for
};

}  // namespace plataforma::painel_win32

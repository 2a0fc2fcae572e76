// The panel window's procedures as Windows drives them: each message sent to the window or to one
// of its controls the way the system sends its own thread's messages, keys through the dialog
// manager as the window's loop hands them over, and what the window reports or paints.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comum/fila_windows.hpp"
#include "comum/painel_de_teste.hpp"
#include "comum/pixels.hpp"
#include "plataforma/janela_painel.hpp"
#include "plataforma/win32/desenho_win32.hpp"
#include "plataforma/win32/janela_painel_win32.hpp"
#include "plataforma/win32/marca_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace janela_painel_win32 {

using plataforma::Controle;
using plataforma::TipoControle;

using namespace testes::painel_de_teste;
constexpr int larguraPainel = 400, alturaPainel = 300;
constexpr std::uint32_t corTexto = 0x0B1B2E, corFundoCampo = 0xFFFFE0;
// What a button paints, by its state, so that a paint shows which state it was given.
constexpr std::uint32_t corBotao = 0xC03030, corApertado = 0x30C030, corFoco = 0x3030C0;

// lParam of a pointer message: x and y as the system packs them, negative ones included.
LPARAM ponto(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class JanelaPainelWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto j = plataforma::JanelaPainel::criar("Painel de teste", eventos());
    if (!j) GTEST_SKIP() << "sem janela neste sistema: " << j.error().texto;
    janela_ = std::move(*j);
    hwnd_ = plataforma::hwndDe(janela_->nativa());
    janela_->definirTamanho(larguraPainel, alturaPainel);
    fonte_ = std::make_unique<plataforma::Fonte>(15, 400);
    const plataforma::AparenciaCampo aparencia{fonte_.get(), corTexto, corFundoCampo};
    for (std::size_t i = 0; i < pecas.size(); ++i) {
      const auto& p = pecas[i];
      const Controle c = janela_->criarControle(p.tipo, "legenda " + std::to_string(i + 1), aparencia);
      ASSERT_EQ(c, static_cast<Controle>(i + 1));
      janela_->colocar(c, p.x, p.y, p.w, p.h);
      janela_->mostrar(c, p.mostrada);
    }
    janela_->focar(campo);
    janela_->mostrarJanela();
    esvaziarFila();
    eventos_.clear();
  }

  void TearDown() override { janela_.reset(); }

  plataforma::EventosPainel eventos() {
    plataforma::EventosPainel e;
    auto fio = [this] { return std::this_thread::get_id() == fio_ ? "" : " fora"; };
    e.clique = [this](Controle c) { anotar("clique " + std::to_string(c)); };
    e.enter = [this] { anotar("enter"); };
    e.focoCampo = [this](Controle c, bool ganhou) { anotar("foco " + std::to_string(c) + (ganhou ? " +" : " -")); };
    e.temporizador = [this, fio](int id) { anotar("temporizador " + std::to_string(id) + fio()); };
    e.pintar = [](plataforma::AreaPintura& a) { testes::preencherArea(a, 0x203040); };
    e.pintarBotao = [this](Controle c, plataforma::AreaPintura& a, plataforma::EstadoBotao s) {
      anotar("pintar " + std::to_string(c) + (s.apertado ? " apertado" : "") + (s.foco ? " foco" : ""));
      testes::preencherArea(a, s.apertado ? corApertado : s.foco ? corFoco : corBotao);
    };
    e.pintarLista = [](plataforma::AreaPintura& a) { testes::preencherArea(a, 0xE0E0E0); };
    e.listaMovimento = [this](int x, int y) { anotar("mov " + xy(x, y)); };
    e.listaSaida = [this] { anotar("saida"); };
    e.listaClique = [this](int x, int y) { anotar("lclique " + xy(x, y)); };
    e.listaDuploClique = [this](int x, int y) { anotar("duplo " + xy(x, y)); };
    e.listaCliqueDireito = [this](int x, int y) { anotar("direito " + xy(x, y)); };
    e.listaMao = [](int x, int) { return x < 50; };
    e.roda = [this](int d) { anotar("roda " + std::to_string(d)); };
    e.postado = [this, fio] { anotar(std::string("postado") + fio()); };
    e.escalaMudou = [this] { anotar("escala"); };
    return e;
  }

  static std::string xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  void anotar(std::string linha) { eventos_.push_back(std::move(linha)); }
  // The lines that begin with this word.
  std::vector<std::string> so(const std::string& palavra) const {
    std::vector<std::string> r;
    for (const auto& l : eventos_)
      if (l.rfind(palavra + " ", 0) == 0 || l == palavra) r.push_back(l);
    return r;
  }

  HWND filho(Controle c) const { return ::GetDlgItem(hwnd_, plataforma::painel_win32::primeiroIdControle + c); }

  // A key as the window's loop hands it to the dialog manager, with Shift held or not.
  void tecla(WPARAM vk, bool shift = false) {
    BYTE estado[256] = {};
    ::GetKeyboardState(estado);
    estado[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(estado);
    for (UINT m : {WM_KEYDOWN, WM_KEYUP}) {
      MSG msg{::GetFocus() ? ::GetFocus() : hwnd_, m, vk, 1, 0, {}};
      if (!::IsDialogMessageW(hwnd_, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    estado[VK_SHIFT] = 0;
    ::SetKeyboardState(estado);
    esvaziarFila();
  }

  void esvaziarFila() { testes::esvaziarFila(hwnd_); }
  template <typename F>
  bool atender(F feito) {
    return testes::atender(feito, hwnd_);
  }

  std::thread::id fio_ = std::this_thread::get_id();
  std::vector<std::string> eventos_;
  std::unique_ptr<plataforma::Fonte> fonte_;
  std::unique_ptr<plataforma::JanelaPainel> janela_;
  HWND hwnd_ = nullptr;
};

// The client area is exactly the size asked for, the window neither resizable nor maximisable,
// centred on the screen; the controls are what their kind asks of Windows.
TEST_F(JanelaPainelWin32, TamanhoLugarEEstilos) {
  RECT c{}, f{};
  ::GetClientRect(hwnd_, &c);
  EXPECT_EQ(c.right - c.left, larguraPainel);
  EXPECT_EQ(c.bottom - c.top, alturaPainel);
  const auto estiloPainel = static_cast<DWORD>(::GetWindowLongW(hwnd_, GWL_STYLE));
  EXPECT_EQ(estiloPainel & 0x02CA0000u, 0x02CA0000u);
  EXPECT_EQ(estiloPainel & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u) << "redimensionável";
  ::GetWindowRect(hwnd_, &f);
  EXPECT_NEAR((f.left + f.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((f.top + f.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  wchar_t classe[64] = {};
  ::GetClassNameW(hwnd_, classe, 64);
  EXPECT_EQ(std::wstring(classe), L"TavelQuimoraPainel");

  struct Caso {
    Controle c;
    const wchar_t* classe;
    DWORD com, sem;
  };
  const Caso casos[] = {
      {campo, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_BORDER | ES_PASSWORD},
      {senha, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_BORDER},
      {botao, L"Button", WS_TABSTOP | BS_OWNERDRAW, 0},
      {semTab, L"Button", BS_OWNERDRAW, WS_TABSTOP},
      {lista, L"TavelQuimoraLista", 0, WS_TABSTOP},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.c);
    HWND h = filho(k.c);
    ASSERT_NE(h, nullptr);
    ::GetClassNameW(h, classe, 64);
    EXPECT_EQ(_wcsicmp(classe, k.classe), 0) << plataforma::windows::estreito(classe);
    const auto estilo = static_cast<DWORD>(::GetWindowLongW(h, GWL_STYLE));
    EXPECT_EQ(estilo & k.com, k.com);
    EXPECT_EQ(estilo & k.sem, 0u);
    EXPECT_EQ(::GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    RECT r{};
    ::GetWindowRect(h, &r);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    const auto& p = pecas[static_cast<std::size_t>(k.c) - 1];
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y);
    EXPECT_EQ(r.right - r.left, p.w);
    EXPECT_EQ(r.bottom - r.top, p.h);
  }
  EXPECT_EQ(::SendMessageW(filho(senha), EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
  EXPECT_NE(::GetClassLongW(filho(lista), GCL_STYLE) & CS_DBLCLKS, 0u) << "sem duplo clique na lista";
  EXPECT_TRUE(janela_->visivel(campo));
  EXPECT_FALSE(janela_->visivel(oculto));
}

// Tab and Shift+Tab go through the shown controls that have a tab stop, in order of creation,
// round at either end; a field reached with Tab has its text selected, one given the focus does
// not.
TEST_F(JanelaPainelWin32, TabPelasParadasMostradas) {
  ASSERT_EQ(::GetFocus(), filho(campo)) << "o campo não recebeu o foco";
  struct Passo {
    bool shift;
    Controle depois;
  };
  const Passo volta[] = {{false, senha}, {false, botao}, {false, botao2}, {false, campo},
                         {true, botao2}, {true, botao},  {true, senha},   {true, campo}};
  for (const auto& p : volta) {
    tecla(VK_TAB, p.shift);
    EXPECT_EQ(::GetFocus(), filho(p.depois)) << (p.shift ? "Shift+Tab" : "Tab") << " para " << p.depois;
  }
  // A control hidden since is left out too; a hidden control with the focus gives it up.
  janela_->mostrar(senha, false);
  tecla(VK_TAB);
  EXPECT_EQ(::GetFocus(), filho(botao));
  janela_->mostrar(senha, true);
  janela_->focar(senha);
  eventos_.clear();
  janela_->mostrar(senha, false);
  esvaziarFila();
  EXPECT_NE(::GetFocus(), filho(senha));
  EXPECT_EQ(so("foco"), std::vector<std::string>{"foco 2 -"});
  janela_->mostrar(senha, true);

  janela_->definirTexto(campo, "alguma coisa");
  janela_->focar(botao2);
  tecla(VK_TAB);
  DWORD ini = 0, fim = 0;
  ::SendMessageW(filho(campo), EM_GETSEL, reinterpret_cast<WPARAM>(&ini), reinterpret_cast<LPARAM>(&fim));
  EXPECT_EQ(ini, 0u);
  EXPECT_EQ(fim, 12u) << "Tab não selecionou o texto";
  janela_->focar(botao2);
  janela_->focar(campo);
  ::SendMessageW(filho(campo), EM_GETSEL, reinterpret_cast<WPARAM>(&ini), reinterpret_cast<LPARAM>(&fim));
  EXPECT_EQ(ini, fim) << "focar selecionou o texto";
}

// Enter in a field is the panel's Enter; on a button it presses the button; a click of a button
// and the fields' focus notices; the wheel from wherever it lands.
TEST_F(JanelaPainelWin32, EnterCliqueFocoERoda) {
  struct Caso {
    const char* como;
    std::function<void()> fazer;
    std::vector<std::string> esperado;
  };
  const Caso casos[] = {
      {"Enter no campo", [&] { tecla(VK_RETURN); }, {"enter"}},
      {"Tab ao campo de senha", [&] { tecla(VK_TAB); }, {"foco 1 -", "foco 2 +"}},
      {"Enter no campo de senha", [&] { tecla(VK_RETURN); }, {"enter"}},
      {"Enter no botão",
       [&] {
         janela_->focar(botao);
         esvaziarFila();
         eventos_.clear();
         tecla(VK_RETURN);
       },
       {"clique 3"}},
      {"clique no botão sem tab", [&] { ::SendMessageW(filho(semTab), BM_CLICK, 0, 0); }, {"clique 4"}},
      {"roda no campo",
       [&] {
         janela_->focar(campo);
         esvaziarFila();
         eventos_.clear();
         ::SendMessageW(filho(campo), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), ponto(50, 50));
       },
       {"roda 120"}},
      {"roda na janela",
       [&] { ::SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), ponto(50, 50)); },
       {"roda -240"}},
      {"roda na lista",
       [&] { ::SendMessageW(filho(lista), WM_MOUSEWHEEL, MAKEWPARAM(0, 60), ponto(50, 50)); },
       {"roda 60"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.como);
    eventos_.clear();
    c.fazer();
    esvaziarFila();
    std::vector<std::string> vistos;
    for (const auto& l : eventos_)
      if (l.rfind("pintar", 0) != 0) vistos.push_back(l);
    EXPECT_EQ(vistos, c.esperado);
  }
}

// A draw record paints the button it names through the viewer, with the pressed and focus bits
// of the record, onto the record's DC; any other window's record paints nothing. The hand is
// over buttons only.
TEST_F(JanelaPainelWin32, DesenhoDosBotoesECursor) {
  constexpr int w = 80, h = 30;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ antes = ::SelectObject(dc, dib);
  auto px = static_cast<std::uint32_t*>(bits);

  struct Caso {
    Controle c;
    UINT estado;
    std::string esperado;
    std::uint32_t cor;
  };
  const Caso casos[] = {
      {botao, 0, "pintar 3", corBotao},
      {botao, ODS_SELECTED, "pintar 3 apertado", corApertado},
      {botao2, ODS_FOCUS, "pintar 6 foco", corFoco},
      // The system hides focus marks until the keyboard is used.
      {botao, ODS_FOCUS | ODS_NOFOCUSRECT, "pintar 3", corBotao},
      {semTab, ODS_SELECTED | ODS_FOCUS, "pintar 4 apertado foco", corApertado},
      {campo, 0, "", 0},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.esperado);
    eventos_.clear();
    for (int i = 0; i < w * h; ++i) px[i] = 0;
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_BUTTON;
    di.CtlID = static_cast<UINT>(::GetDlgCtrlID(filho(k.c)));
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = k.estado;
    di.hwndItem = filho(k.c);
    di.hDC = dc;
    di.rcItem = {0, 0, w, h};
    ::SendMessageW(hwnd_, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    ::GdiFlush();
    EXPECT_EQ(eventos_, k.esperado.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.esperado});
    if (!k.esperado.empty()) {
      EXPECT_EQ(px[0] & 0xFFFFFF, k.cor);
      EXPECT_EQ(px[w * h - 1] & 0xFFFFFF, k.cor) << "não pintou o botão inteiro";
    }
  }
  ::SelectObject(dc, antes);
  ::DeleteDC(dc);
  ::DeleteObject(dib);

  HCURSOR mao = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
  ::SetCursor(nullptr);
  EXPECT_EQ(
      ::SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(filho(botao)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
      1);
  EXPECT_EQ(::GetCursor(), mao);
  ::SetCursor(nullptr);
  ::SendMessageW(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(filho(campo)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(::GetCursor(), mao);
}

// The list's pointer messages in its own coordinates, signed; the leave notice; clicks,
// double-clicks and right-clicks as the list's class receives them.
TEST_F(JanelaPainelWin32, PonteiroNaLista) {
  HWND l = filho(lista);
  struct Caso {
    const char* como;
    UINT mensagem;
    WPARAM w;
    LPARAM p;
    std::string esperado;
  };
  const Caso casos[] = {
      {"movimento", WM_MOUSEMOVE, 0, ponto(10, 20), "mov 10 20"},
      {"fora, com o botão preso", WM_MOUSEMOVE, MK_LBUTTON, ponto(-5, -1), "mov -5 -1"},
      {"saída", WM_MOUSELEAVE, 0, 0, "saida"},
      {"clique", WM_LBUTTONDOWN, MK_LBUTTON, ponto(30, 40), "lclique 30 40"},
      {"soltar o esquerdo", WM_LBUTTONUP, 0, ponto(30, 40), ""},
      {"duplo clique", WM_LBUTTONDBLCLK, MK_LBUTTON, ponto(31, 41), "duplo 31 41"},
      {"apertar o direito", WM_RBUTTONDOWN, MK_RBUTTON, ponto(7, 8), ""},
      {"soltar o direito", WM_RBUTTONUP, 0, ponto(7, 8), "direito 7 8"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.como);
    eventos_.clear();
    EXPECT_EQ(::SendMessageW(l, c.mensagem, c.w, c.p), 0);
    EXPECT_EQ(eventos_, c.esperado.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.esperado});
  }
}

// Timers on the window's thread, the same id replacing the timer; posts from other threads run
// there. Once the window is closed the loop ends, and nothing reaches the viewer any more: no
// timer, no post, no focus lost as the fields go.
TEST_F(JanelaPainelWin32, TemporizadoresPostagensEFim) {
  janela_->iniciarTemporizador(7, 10'000);
  janela_->iniciarTemporizador(7, 10);
  EXPECT_TRUE(atender([&] { return so("temporizador").size() >= 2; }));
  EXPECT_EQ(so("temporizador")[0], "temporizador 7");
  std::thread([&] {
    janela_->postar();
    janela_->postar();
  }).join();
  EXPECT_TRUE(atender([&] { return !so("postado").empty(); }));
  EXPECT_EQ(so("postado")[0], "postado");
  // One more post after the first has run is not lost.
  eventos_.clear();
  std::thread([&] { janela_->postar(); }).join();
  EXPECT_TRUE(atender([&] { return !so("postado").empty(); }));

  janela_->focar(campo);
  esvaziarFila();
  ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  eventos_.clear();
  janela_->rodar();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(janela_->nativa(), nullptr);
  std::thread([&] { janela_->postar(); }).join();
  ::Sleep(60);
  esvaziarFila();
  EXPECT_EQ(eventos_, std::vector<std::string>{});
  hwnd_ = nullptr;
}

// Text in and out as UTF-8; a field reads at most 1023 UTF-16 units; a button's caption is kept
// by the window; the fields' colours come from their look.
TEST_F(JanelaPainelWin32, TextosECores) {
  janela_->definirTexto(campo, "Olá, ação ✓ 𝄞");
  EXPECT_EQ(janela_->texto(campo), "Olá, ação ✓ 𝄞");
  janela_->definirTexto(campo, std::string(2000, 'a'));
  EXPECT_EQ(janela_->texto(campo), std::string(1023, 'a'));
  EXPECT_EQ(janela_->texto(botao), "legenda 3");
  janela_->definirTexto(botao, "esconder");
  EXPECT_EQ(janela_->texto(botao), "esconder");
  wchar_t t[32] = {};
  ::GetWindowTextW(filho(botao), t, 32);
  EXPECT_EQ(std::wstring(t), L"esconder");
  EXPECT_EQ(janela_->texto(lista), "");
  EXPECT_EQ(janela_->texto(99), "");

  HDC dc = ::GetDC(hwnd_);
  const auto pincel =
      ::SendMessageW(hwnd_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(filho(senha)));
  EXPECT_NE(pincel, 0);
  EXPECT_EQ(::GetTextColor(dc), plataforma::corGdi(corTexto));
  EXPECT_EQ(::GetBkColor(dc), plataforma::corGdi(corFundoCampo));
  LOGBRUSH lb{};
  ::GetObjectW(reinterpret_cast<HBRUSH>(pincel), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, plataforma::corGdi(corFundoCampo));
  ::ReleaseDC(hwnd_, dc);
  EXPECT_EQ(::SendMessageW(filho(campo), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(fonte_->nativa().fonte));
}

// Taken to a monitor of another DPI, the window takes the rectangle the system suggests and tells
// the viewer, which then sizes it again without moving it, and gives its fields their new fonts.
TEST_F(JanelaPainelWin32, MudancaDeDpi) {
  RECT sugerido{40, 30, 40 + 700, 30 + 520};
  ::SendMessageW(hwnd_, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&sugerido));
  RECT f{};
  ::GetWindowRect(hwnd_, &f);
  EXPECT_EQ(f.left, 40);
  EXPECT_EQ(f.top, 30);
  EXPECT_EQ(f.right - f.left, 700);
  EXPECT_EQ(so("escala").size(), 1u);

  janela_->definirTamanho(600, 450);
  RECT c{};
  ::GetClientRect(hwnd_, &c);
  EXPECT_EQ(c.right - c.left, 600);
  EXPECT_EQ(c.bottom - c.top, 450);
  ::GetWindowRect(hwnd_, &f);
  EXPECT_EQ(f.left, 40) << "centrada de novo";
  EXPECT_EQ(f.top, 30);

  const plataforma::Fonte maior(22, 400);
  janela_->definirFonte(campo, &maior);
  EXPECT_EQ(::SendMessageW(filho(campo), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(maior.nativa().fonte));
  janela_->definirFonte(botao, &maior);        // not a field: nothing to do
  janela_->definirFonte(campo, fonte_.get());  // before this font goes
}

}  // namespace janela_painel_win32
#endif

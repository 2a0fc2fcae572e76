// The session window's procedure as Windows drives it: each message sent to the window the way
// the system sends its own thread's messages, and what the window reports or paints.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comum/fila_windows.hpp"
#include "plataforma/janela_sessao.hpp"
#include "plataforma/win32/marca_win32.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace janela_sessao_win32 {

using plataforma::BotaoSessao;

std::string nome(BotaoSessao b) {
  return b == BotaoSessao::Esquerdo ? "esquerdo" : b == BotaoSessao::Direito ? "direito" : "meio";
}

// lParam of a pointer message: x and y as the system packs them, negative ones included.
LPARAM ponto(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// lParam of a key message: scan code, extended flag, and for a repeat the previous-state bit.
LPARAM chave(unsigned varredura, bool estendida, bool repeticao = false) {
  return static_cast<LPARAM>(1u | varredura << 16 | (estendida ? 1u << 24 : 0u) | (repeticao ? 1u << 30 : 0u));
}

class JanelaSessaoWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    plataforma::EventosSessao ev;
    ev.mover = [this](int x, int y, int l, int a) { anotar("mover " + xy(x, y), l, a); };
    ev.botao = [this](BotaoSessao b, bool desce, int x, int y, int l, int a) {
      anotar("botão " + nome(b) + (desce ? " desce " : " sobe ") + xy(x, y), l, a);
    };
    ev.roda = [this](int d) { eventos_.push_back("roda " + std::to_string(d)); };
    ev.tecla = [this](plataforma::TeclaWindows t, bool desce) {
      char vk[8];
      std::snprintf(vk, sizeof vk, "%02X", t.vk);
      eventos_.push_back(std::string("tecla ") + vk + (t.estendida ? " estendida" : "") + (desce ? " desce" : " sobe"));
    };
    ev.comQuadro = [this](const plataforma::PintarQuadro& pintar) {
      if (largura_ > 0) pintar(pixels_.data(), largura_, altura_, 1);  // set once per test
    };
    auto j = plataforma::JanelaSessao::abrir("sessão de teste", 400, 300, std::move(ev));
    if (!j) GTEST_SKIP() << "sem janela neste sistema: " << j.error().texto;
    janela_ = std::move(*j);
    hwnd_ = plataforma::hwndDe(janela_->nativa());
    RECT r{};
    ::GetClientRect(hwnd_, &r);
    cl_ = r.right - r.left;
    ca_ = r.bottom - r.top;
    esvaziarFila();
    eventos_.clear();
  }

  static std::string xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  // Every pointer event carries the client size of the moment.
  void anotar(std::string e, int l, int a) {
    if (l != cl_ || a != ca_) e += " em " + std::to_string(l) + "x" + std::to_string(a);
    eventos_.push_back(std::move(e));
  }
  static void esvaziarFila() { testes::esvaziarFila(); }

  std::vector<std::string> eventos_;
  std::vector<std::uint8_t> pixels_;
  int largura_ = 0, altura_ = 0;
  std::unique_ptr<plataforma::JanelaSessao> janela_;
  HWND hwnd_ = nullptr;
  int cl_ = 0, ca_ = 0;
};

TEST_F(JanelaSessaoWin32, CadaMensagemDeEntradaViraUmEvento) {
  struct Caso {
    const char* como;
    UINT mensagem;
    WPARAM w;
    LPARAM l;
    std::string esperado;
  };
  const Caso casos[] = {
      {"movimento", WM_MOUSEMOVE, 0, ponto(10, 20), "mover 10,20"},
      // Left of and above the area (a button held while the pointer leaves): signed, not 65531.
      {"fora da área", WM_MOUSEMOVE, MK_LBUTTON, ponto(-5, -1), "mover -5,-1"},
      {"esquerdo desce", WM_LBUTTONDOWN, MK_LBUTTON, ponto(1, 2), "botão esquerdo desce 1,2"},
      {"esquerdo sobe", WM_LBUTTONUP, 0, ponto(3, 4), "botão esquerdo sobe 3,4"},
      {"direito desce", WM_RBUTTONDOWN, MK_RBUTTON, ponto(5, 6), "botão direito desce 5,6"},
      {"direito sobe", WM_RBUTTONUP, 0, ponto(5, 6), "botão direito sobe 5,6"},
      {"meio desce", WM_MBUTTONDOWN, MK_MBUTTON, ponto(7, 8), "botão meio desce 7,8"},
      {"meio sobe", WM_MBUTTONUP, 0, ponto(7, 8), "botão meio sobe 7,8"},
      {"roda para o usuário", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), ponto(100, 100), "roda -120"},
      {"roda, dois dentes", WM_MOUSEWHEEL, MAKEWPARAM(0, 240), ponto(100, 100), "roda 240"},
      {"letra", WM_KEYDOWN, 'A', chave(0x1E, false), "tecla 41 desce"},
      {"letra solta", WM_KEYUP, 'A', chave(0x1E, false), "tecla 41 sobe"},
      {"seta, estendida", WM_KEYDOWN, VK_LEFT, chave(0x4B, true), "tecla 25 estendida desce"},
      {"Enter do teclado numérico", WM_KEYUP, VK_RETURN, chave(0x1C, true), "tecla 0D estendida sobe"},
      {"Alt", WM_SYSKEYDOWN, VK_MENU, chave(0x38, false), "tecla 12 desce"},
      // With Alt held: the default handling would close the window.
      {"F4 com Alt", WM_SYSKEYDOWN, VK_F4, chave(0x3E, false) | 1 << 29, "tecla 73 desce"},
      {"F4 com Alt solta", WM_SYSKEYUP, VK_F4, chave(0x3E, false) | 1 << 29, "tecla 73 sobe"},
      {"Alt solta", WM_SYSKEYUP, VK_MENU, chave(0x38, false), "tecla 12 sobe"},
      {"F10, que abriria o menu", WM_SYSKEYDOWN, VK_F10, chave(0x44, false), "tecla 79 desce"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.como);
    eventos_.clear();
    EXPECT_EQ(::SendMessageW(hwnd_, c.mensagem, c.w, c.l), 0);
    EXPECT_EQ(eventos_, std::vector<std::string>{c.esperado});
    esvaziarFila();
    ASSERT_TRUE(::IsWindow(hwnd_)) << "a janela fechou";
  }
}

TEST_F(JanelaSessaoWin32, AoPerderOFocoSoltaOQueEstaPreso) {
  ::SendMessageW(hwnd_, WM_KEYDOWN, 'B', chave(0x30, false));
  ::SendMessageW(hwnd_, WM_KEYDOWN, 'B', chave(0x30, false, true));  // auto-repeat: sent, held once
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, ponto(30, 40));
  ::SendMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, ponto(31, 41));
  ::SendMessageW(hwnd_, WM_KEYDOWN, VK_SHIFT, chave(0x2A, false));
  ::SendMessageW(hwnd_, WM_KEYUP, VK_SHIFT, chave(0x2A, false));
  eventos_.clear();
  ::SendMessageW(hwnd_, WM_KILLFOCUS, 0, 0);
  // Last pressed first, the button at the pointer's last place; the Shift let go already stays out.
  EXPECT_EQ(eventos_, (std::vector<std::string>{"botão esquerdo sobe 31,41", "tecla 42 sobe"}));

  // The real release of the button, should it come here after all, is not sent a second time.
  eventos_.clear();
  ::SendMessageW(hwnd_, WM_LBUTTONUP, 0, ponto(31, 41));
  ::SendMessageW(hwnd_, WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(eventos_.empty()) << eventos_.front();
}

// Each corner of a 2 × 2 picture lands in the same corner of the client area, in its own colour:
// rows top-down, blue, green, red in memory, stretched over the whole area.
// Closed while a key and a button are held (Alt+F4 held through, the close box pressed with a
// key down): their releases go before the window does, once each.
TEST_F(JanelaSessaoWin32, AoFecharSoltaOQueEstaPreso) {
  ::SendMessageW(hwnd_, WM_KEYDOWN, 'B', chave(0x30, false));
  ::SendMessageW(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, ponto(30, 40));
  eventos_.clear();
  ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(eventos_, (std::vector<std::string>{"botão esquerdo sobe 30,40", "tecla 42 sobe"}));
  janela_->rodar();  // takes the quit the destruction posted
}

TEST_F(JanelaSessaoWin32, PintaOQuadroEsticadoSobreTodaAArea) {
  // Blue, green, red, alpha.
  pixels_ = {0,   0, 255, 255, 0,   255, 0,   255,   // red, green
             255, 0, 0,   255, 255, 255, 255, 255};  // blue, white
  largura_ = altura_ = 2;
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  ::UpdateWindow(hwnd_);
  HDC dc = ::GetDC(hwnd_);
  struct Canto {
    int x, y;
    COLORREF cor;
  };
  const Canto cantos[] = {{0, 0, RGB(255, 0, 0)},
                          {cl_ - 1, 0, RGB(0, 255, 0)},
                          {0, ca_ - 1, RGB(0, 0, 255)},
                          {cl_ - 1, ca_ - 1, RGB(255, 255, 255)}};
  for (const auto& c : cantos) {
    const COLORREF lida = ::GetPixel(dc, c.x, c.y);
    if (lida == CLR_INVALID) {
      ::ReleaseDC(hwnd_, dc);
      GTEST_SKIP() << "a janela não deixa ler seus pixels";
    }
    EXPECT_EQ(lida, c.cor) << c.x << "," << c.y;
  }
  ::ReleaseDC(hwnd_, dc);
}

// From the receive thread: the title and repaints reach the window's thread; once the window is
// gone they are dropped, and closing it ends the loop.
TEST_F(JanelaSessaoWin32, TituloDeOutraThreadEFim) {
  std::thread([this] {
    janela_->definirTitulo("Tavel Quimora - ação (desconectado)");
    janela_->pedirRepintura();
  }).join();
  wchar_t titulo[128] = {};
  EXPECT_TRUE(testes::atender([&] {
    ::GetWindowTextW(hwnd_, titulo, 128);
    return std::wstring(titulo) == L"Tavel Quimora - a\u00e7\u00e3o (desconectado)";
  })) << plataforma::windows::estreito(titulo);

  ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  janela_->rodar();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(janela_->nativa(), nullptr);
  std::thread([this] {
    janela_->definirTitulo("depois do fim");
    janela_->pedirRepintura();
  }).join();
  esvaziarFila();
  janela_.reset();
}

}  // namespace janela_sessao_win32
#endif

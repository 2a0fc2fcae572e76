#pragma once
// The panel as a user meets it: the real executable in a private X server with a window manager,
// against our own server, driven with real X input and checked by screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "base/hex.hpp"
#include "comum/wine.hpp"
#include "comum/xvfb.hpp"
#include "conta/conta.hpp"
#include "plataforma/maquina.hpp"
#include "seguranca/seguranca.hpp"
#include "sessao/visualizador.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/painel/fontes.hpp"
#include "visualizador/login.hpp"

namespace testes {

using namespace std::chrono_literals;

inline constexpr std::uint32_t corNoite = 0x0B1B2E, corGelo = 0xF3F7FA, corBranco = 0xFFFFFF, corAzul = 0x004F80,
                               corLinha = 0xD9E2EA, corVerde = 0x2BB673, corCinza = 0x5B6B7B, corErro = 0xD64545,
                               corCianoFundo = 0xE8F8FD;
inline const std::string email = "ana@exemplo.com";
inline const std::string senhaConta = "senha-boa-123";

// One scale of the display: 1 at 96 DPI, 1.5 at 144. The program is this build's, or visualizador.exe
// under Wine when scripts/windows/testar.sh points these tests at the Windows build.
class BancadaPainel : public testing::Test {
 public:
  void SetUp() override {
    if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "import", "xprop", "openbox"}); !f.empty())
      GTEST_SKIP() << "faltam " << f << ": o painel não foi visto";
    if (!std::filesystem::exists(BINARIO_SERVIDOR)) GTEST_SKIP() << "servidor não compilado";
    x.emplace(1920, 1080, true);
    srv.emplace();
    // The resolution Windows programs take from the user's settings, which Wine keeps in its registry,
    // in a Wine session of this test's own, whose desktop is on this test's display.
    if (windows()) {
      ASSERT_EQ(testes::reiniciarWine(pasta.caminho()).status, 0);
      auto r = testes::rodarWine({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                                  "/d", std::to_string(static_cast<int>(96 * escala())), "/f"},
                                 pasta.caminho(), x->display());
      ASSERT_EQ(r.status, 0) << r.log;
    }
    // What a desktop sets for a high-DPI screen, and what GDK reads as the screen's resolution.
    if (escala() != 1)
      x->rodar({"xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                "Xft.dpi: " + std::to_string(static_cast<int>(96 * escala()))});
    // The panel's server setting points at our server.
    std::filesystem::create_directories(pasta / "config/TavelQuimora");
    std::filesystem::permissions(pasta / "config/TavelQuimora", std::filesystem::perms::owner_all);
    testes::gravarArquivo(pasta / "config/TavelQuimora/visualizador.json",
                          "{\"_servidor\": \"" + srv->endereco() + "\"}");
  }

  virtual double escala() const { return 1; }
  static bool windows() { return !testes::pastaWindows().empty(); }
  int n(double v) const { return static_cast<int>(v * escala() + 0.5); }

  std::map<std::string, std::string> ambiente(const std::string& casa) {
    std::map<std::string, std::string> a{
        {"DISPLAY", x->display()},
        {"NO_AT_BRIDGE", "1"},
        {"HOME", pasta / (casa + "/home")},
        {"XDG_CONFIG_HOME", casa == "painel" ? pasta / "config" : pasta / (casa + "/config")},
        {"XDG_DATA_HOME", pasta / (casa + "/dados")}};
    if (casa == "painel") a.insert(extra.begin(), extra.end());
    return a;
  }
  // More of the panel's environment.
  std::map<std::string, std::string> extra;

  // The computer the agents these tests start (and their stand-ins) say they run on: this one, as
  // our Linux agent computes it. The server links an ID only to a sign-in from that same computer.
  static std::string maquinaDosAgentes() { return seguranca::hashMaquina(plataforma::guidMaquina()); }

  // A token of the account for requests made here: the one the panel's program saved (on Linux it
  // signed in as this computer, as the agents do), or, for the Windows program (whose saved login
  // only its Windows user can open, and which names its computer by Wine's registry), a sign-in of
  // this test's own from the agents' computer.
  std::string tokenDaConta() {
    if (!windows()) {
      auto login = loginDoPainel();
      return login ? login->Token : "";
    }
    conta::Pedido p;
    p.Acao = "entrar";
    p.Email = email;
    p.Login = base::hex(seguranca::ChaveLogin(senhaConta, email));
    p.Maquina = maquinaDosAgentes();
    auto r = conta::Pedir(srv->endereco(), "", nullptr, p);
    return r ? r->Token : "";
  }

  // The login the panel's program saved, opened here as the program opens it: its sealed token
  // opens only under the program's own folders, which this process takes for the read alone.
  std::optional<visualizador::loginSalvo> loginDoPainel() {
    auto amb = ambiente("painel");
    std::map<std::string, std::optional<std::string>> antes;
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* valor = std::getenv(v);
      antes[v] = valor ? std::optional<std::string>(valor) : std::nullopt;
      ::setenv(v, amb.at(v).c_str(), 1);
    }
    auto login = visualizador::carregarLogin();
    for (const auto& [v, valor] : antes)
      if (valor)
        ::setenv(v.c_str(), valor->c_str(), 1);
      else
        ::unsetenv(v.c_str());
    return login;
  }

  // The account, made by the program's headless account mode in the home `casa` (which then
  // holds its saved login).
  void criarConta(const std::string& casa) {
    testes::Processo c(testes::programaSobTeste(),
                       {"-servidor", srv->endereco(), "-email", email, "-senha-conta", senhaConta, "-criar"},
                       ambiente(casa), pasta / "criar.log");
    ASSERT_EQ(c.esperar(), 0) << testes::lerArquivo(pasta / "criar.log");
  }

  // The program under test, or a copy of it at `instalado` (a Windows one is started in Wine with
  // the launcher that gives it the test's folders).
  void abrirPainel(const std::string& instalado = "") {
    if (instalado.empty())
      painel = testes::Processo(testes::programaSobTeste(), {}, ambiente("painel"), log());
    else if (windows())
      painel = testes::Processo(testes::pastaWindows() + "/wine-comando",
                                {testes::pastaWindows() + "/testes/lancador.exe", testes::caminhoWine(instalado)},
                                ambiente("painel"), log());
    else
      painel = testes::Processo(instalado, {}, ambiente("painel"), log());
    ASSERT_TRUE(testes::esperarAte([&] { return !(janela = procurar()).empty() || !painel.vivo(); }, 60s));
    ASSERT_FALSE(janela.empty()) << "o painel saiu sem abrir a janela:\n" << testes::lerArquivo(log());
  }

  std::string procurar() { return x->janelaVisivel("^Tavel Quimora - Veltrano$"); }

  // Whether a pop-up menu is on the screen: GTK maps one as a window of that type, Wine as a mapped
  // window that the window manager does not manage.
  bool menuAberto() {
    if (windows()) {
      std::istringstream filhas(x->rodar({"xwininfo", "-root", "-children"}).texto);
      for (std::string linha; std::getline(filhas, linha);) {
        // Only the children's lines, which start with their id: the root's parent is "0x0", and
        // xwininfo given that id waits for a click to choose a window (unless a menu holds the
        // pointer).
        const auto id = linha.find("0x");
        if (id == std::string::npos || linha.find_first_not_of(' ') != id) continue;
        const auto info = x->rodar({"xwininfo", "-id", linha.substr(id, linha.find(' ', id) - id)}).texto;
        if (info.find("Override Redirect State: yes") != std::string::npos &&
            info.find("Map State: IsViewable") != std::string::npos)
          return true;
      }
      return false;
    }
    auto s = x->rodar({"xdotool", "search", "--onlyvisible", "--class", "."});
    if (s.status != 0) return false;
    std::istringstream janelas(s.texto);
    for (std::string w; std::getline(janelas, w);)
      if (x->rodar({"xprop", "-id", w, "_NET_WM_WINDOW_TYPE"}).texto.find("_POPUP_MENU") != std::string::npos)
        return true;
    return false;
  }
  // The panel's yes/no question, by its title; empty while there is none.
  std::string caixa() { return x->janelaVisivel("^Tavel Quimora$"); }

  std::optional<plataforma::Imagem> captura() {
    const std::string arquivo = pasta / "tela.png";
    if (x->rodar({"import", "-window", janela, "png:" + arquivo}).status != 0) return std::nullopt;
    auto img = visualizador::decodificarPNG(base::visao(testes::lerArquivo(arquivo)));
    if (!img) return std::nullopt;
    return std::move(*img);
  }
  // With VISUALIZADOR_CAPTURAS set, the window as it is now goes there, named after the program's
  // system, the resolution and `nome`: the two systems' panels side by side, for people to look at.
  void guardarCaptura(const std::string& nome) {
    const char* pastaCapturas = std::getenv("VISUALIZADOR_CAPTURAS");
    if (!pastaCapturas || !*pastaCapturas) return;
    std::filesystem::create_directories(pastaCapturas);
    x->rodar({"import", "-window", janela,
              std::string(pastaCapturas) + "/" + (windows() ? "windows" : "linux") + "-" +
                  std::to_string(static_cast<int>(96 * escala())) + "dpi-" + nome + ".png"});
  }

  // The colour at a point given in layout units.
  static std::uint32_t cor(const plataforma::Imagem& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

  // Which screen the picture shows, by two points of the content column that only one layout
  // paints white: the cards of each screen end at different heights.
  std::string telaMostrada() {
    auto img = captura();
    if (!img) return "sem captura";
    if (cor(*img, n(10), n(400)) != corNoite) return "sem barra lateral";
    const auto a = cor(*img, n(300), n(345)), b = cor(*img, n(300), n(400));
    if (a == corBranco && b == corBranco) return "login";
    if (a == corGelo && b == corBranco) return "conta";
    if (a == corGelo && b == corGelo) return "config";
    return "outra";
  }
  bool esperarTela(const std::string& t) {
    return testes::esperarAte([&] { return telaMostrada() == t; }, 30s);
  }

  void clicar(int ux, int uy) {
    x->rodar({"xdotool", "mousemove", "--window", janela, std::to_string(n(ux)), std::to_string(n(uy))});
    x->rodar({"xdotool", "click", "1"});
  }

  std::string log() { return pasta / "painel.log"; }

  // Whether the status line shows this text, as the panel draws it on this screen.
  bool mostraStatus(const plataforma::Imagem& img, const std::string& texto, bool erro, int topo) {
    if (!fontes) fontes = visualizador::criarFontes(escala());
    const auto& f = *fontes;
    const int w = n(496), h = n(532 - topo);
    auto esperado = visualizador::pintarImagem(w, h, [&](visualizador::contexto& dc, int, int) {
      visualizador::preencher(dc, 0, 0, w, h, corGelo);
      visualizador::escrever(dc, f.pequena, texto, 0, 0, w, h, erro ? corErro : corCinza, visualizador::dtQuebra);
    });
    if (!esperado) return false;
    if (windows()) return mesmaTinta(img, *esperado, n(292), n(topo), erro ? corErro : corCinza);
    for (int y = 0; y < h; ++y)
      for (int xx = 0; xx < w; ++xx)
        if ((img.pixel(n(292) + xx, n(topo) + y) & 0xFFFFFF) != (esperado->pixel(xx, y) & 0xFFFFFF)) return false;
    return true;
  }

  // Where the picture differs from the status line's background: the text's box.
  struct Caixa {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool vazia() const { return x1 < 0; }
  };
  static Caixa tinta(const plataforma::Imagem& img, int x, int y, int w, int h) {
    Caixa c;
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx)
        if ((img.pixel(x + xx, y + yy) & 0xFFFFFF) != corGelo)
          c = {std::min(c.x0, xx), std::min(c.y0, yy), std::max(c.x1, xx), std::max(c.y1, yy)};
    return c;
  }
  // The Windows program draws its text with GDI and the fonts Wine has, which this process cannot
  // draw: the same status is a text of the status colour starting where ours does, on as many
  // lines, about as wide (other faces make other widths).
  static bool mesmaTinta(const plataforma::Imagem& img, const plataforma::Imagem& esperado, int x, int y,
                         std::uint32_t corTexto) {
    const Caixa a = tinta(img, x, y, esperado.largura(), esperado.altura());
    const Caixa b = tinta(esperado, 0, 0, esperado.largura(), esperado.altura());
    if (a.vazia() || b.vazia()) return a.vazia() == b.vazia();
    const double largura = a.x1 - a.x0 + 1.0, esperada = b.x1 - b.x0 + 1.0;
    const double altura = a.y1 - a.y0 + 1.0, alturaEsperada = b.y1 - b.y0 + 1.0;
    if (a.x0 > b.x0 + 3 || largura < 0.75 * esperada || largura > 1.33 * esperada) return false;
    if (altura < 0.6 * alturaEsperada || altura > 1.6 * alturaEsperada) return false;
    auto perto = [](std::uint32_t p, std::uint32_t c) {
      auto d = [](std::uint32_t a, std::uint32_t b, int s) {
        return std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF));
      };
      return d(p, c, 16) + d(p, c, 8) + d(p, c, 0) <= 60;
    };
    for (int yy = a.y0; yy <= a.y1; ++yy)
      for (int xx = a.x0; xx <= a.x1; ++xx)
        if (perto(img.pixel(x + xx, y + yy) & 0xFFFFFF, corTexto)) return true;
    return false;
  }
  bool esperarStatus(const std::string& texto, bool erro, int topo, std::chrono::milliseconds limite = 30s) {
    return testes::esperarAte(
        [&] {
          auto img = captura();
          return img && mostraStatus(*img, texto, erro, topo);
        },
        limite);
  }

  // Closes the window by its close box and returns the program's status.
  int fechar() {
    if (!x->clicarFechar(janela)) return -2;
    testes::esperarAte([&] { return !painel.vivo(); }, 30s);
    return painel.vivo() ? -1 : painel.esperar();
  }

  testes::PastaTemp pasta;
  std::optional<testes::Xvfb> x;
  std::optional<testes::ServidorTeste> srv;
  testes::Processo painel;
  std::string janela;
  std::optional<visualizador::fontes> fontes;
};

}  // namespace testes

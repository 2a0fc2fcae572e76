// The panel as a user meets it on a Wayland desktop: GTK's own Wayland back end under a headless
// compositor, with a virtual keyboard and the compositor's pointer, checked by screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/hex.hpp"
#include "comum/wayland.hpp"
#include "conta/conta.hpp"
#include "plataforma/maquina.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/janelas/logo.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t corNoite = 0x0B1B2E, corGelo = 0xF3F7FA, corBranco = 0xFFFFFF, corAzul = 0x004F80,
                        corLinha = 0xD9E2EA;
const std::string email = "ana@exemplo.com";
const std::string senhaConta = "senha-boa-123";

std::uint32_t cor(const plataforma::Imagem& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// Which of the panel's screens the picture shows, by points of the content column that only one
// layout paints white (as the X tests tell them apart).
std::string telaMostrada(const std::optional<plataforma::Imagem>& img) {
  if (!img) return "sem captura";
  if (img->largura() < 820 || img->altura() < 540) return "pequena";
  if (cor(*img, 10, 400) != corNoite) return "sem barra lateral";
  const auto a = cor(*img, 300, 345), b = cor(*img, 300, 400);
  if (a == corBranco && b == corBranco) return "login";
  if (a == corGelo && b == corBranco) return "conta";
  if (a == corGelo && b == corGelo) return "config";
  return "outra";
}

// The panel of this build on a desktop of its own, against a server of its own where the account
// exists; not yet signed in.
class PainelWayland : public testing::Test {
 public:
  void SetUp() override {
    if (auto porque = testes::Sway::indisponivel(xwayland()); !porque.empty()) GTEST_SKIP() << porque;
    if (!std::filesystem::exists(BINARIO_SERVIDOR)) GTEST_SKIP() << "servidor não compilado";
    sway.emplace(testes::Sway::Opcoes{.saidas = saidas(), .xwayland = xwayland()});
    srv.emplace();
    // The account, made by the program's headless account mode in a home of its own.
    testes::Processo criar(
        BINARIO_VISUALIZADOR, {"-servidor", srv->endereco(), "-email", email, "-senha-conta", senhaConta, "-criar"},
        {{"HOME", outra / "home"}, {"XDG_CONFIG_HOME", outra / "config"}, {"XDG_DATA_HOME", outra / "dados"}},
        outra / "criar.log");
    ASSERT_EQ(criar.esperar(), 0) << testes::lerArquivo(outra / "criar.log");
    // The panel's server setting points at our server.
    const std::string config = sway->pasta() / "config/TavelQuimora/visualizador.json";
    testes::gravarArquivo(config, "{\"_servidor\": \"" + srv->endereco() + "\"}");
    sway->entregar(config);
  }

  // GTK on the desktop's X server (XWayland) instead of on Wayland itself.
  virtual bool xwayland() const { return false; }
  virtual std::vector<testes::SaidaSway> saidas() const { return {{1280, 800}}; }

  void abrir() {
    painel = sway->iniciar(BINARIO_VISUALIZADOR, {}, {{"GDK_BACKEND", xwayland() ? "x11" : "wayland"}}, log());
    janela = sway->esperarJanela("^Tavel Quimora - Veltrano$");
    ASSERT_TRUE(janela) << "o painel não abriu:\n" << testes::lerArquivo(log()) << testes::lerArquivo(sway->log());
  }
  std::string log() const { return sway->pasta() / "painel.log"; }

  // The client area on the layout now: sway places a floating window again once it has its size.
  testes::JanelaWayland::Retangulo cliente() const {
    auto j = sway->atual(*janela);
    return j ? j->cliente() : janela->cliente();
  }
  std::optional<plataforma::Imagem> captura() const {
    const std::string arquivo = sway->pasta() / "tela.png";
    if (!sway->capturar(cliente(), arquivo)) return std::nullopt;
    auto img = visualizador::decodificarPNG(base::visao(testes::lerArquivo(arquivo)));
    if (!img) return std::nullopt;
    return std::move(*img);
  }
  bool esperarTela(const std::string& tela) {
    return testes::esperarAte([&] { return telaMostrada(img = captura()) == tela; });
  }
  // The pointer at a point of the panel's client area; a click there.
  void apontar(int x, int y) const {
    const auto c = cliente();
    ASSERT_TRUE(sway->moverPonteiro(c.x + x, c.y + y));
  }
  void clicar(int x, int y) const {
    apontar(x, y);
    ASSERT_TRUE(sway->clicar());
  }
  // Computers "computador 0" to n-1 in the account, each linked while a stand-in of its agent is
  // connected (the server links only a computer it hears from, signed in from the same computer).
  void vincular(int n) {
    const std::string maquina = seguranca::hashMaquina(plataforma::guidMaquina());
    conta::Pedido entrada;
    entrada.Acao = "entrar";
    entrada.Email = email;
    entrada.Login = base::hex(seguranca::ChaveLogin(senhaConta, email));
    entrada.Maquina = maquina;
    auto sessao = conta::Pedir(srv->endereco(), "", nullptr, entrada);
    ASSERT_TRUE(sessao) << sessao.error().texto;
    for (int i = 0; i < n; ++i) {
      const std::string id = std::to_string(100000100 + i);
      auto agente = testes::conexaoDeAgente(srv->endereco(), id, maquina);
      ASSERT_TRUE(agente) << agente.error().texto;
      conta::Pedido p;
      p.Acao = "vincular";
      p.Token = sessao->Token;
      p.ID = id;
      p.Nome = "computador " + std::to_string(i);
      auto r = conta::Pedir(srv->endereco(), "", nullptr, p);
      ASSERT_TRUE(r) << r.error().texto;
    }
  }

  // Signs in on the sign-in screen from the keyboard: the e-mail, Tab, the password, Enter.
  void entrar() {
    ASSERT_TRUE(esperarTela("login")) << telaMostrada(img) << "\n" << testes::lerArquivo(log());
    ASSERT_TRUE(sway->teclar({"texto:" + email, "tecla:Tab", "texto:" + senhaConta, "tecla:Return"}));
    ASSERT_TRUE(esperarTela("conta")) << telaMostrada(img) << "\n" << testes::lerArquivo(log()) << srv->textoLog();
  }

  testes::PastaTemp outra;
  std::optional<testes::Sway> sway;
  std::optional<testes::ServidorTeste> srv;
  testes::Processo painel;
  std::optional<testes::JanelaWayland> janela;
  std::optional<plataforma::Imagem> img;  // the last screenshot
};

TEST_F(PainelWayland, EntraPeloTecladoEMudaDeTelaPeloPonteiro) {
  abrir();
  // A native Wayland window, not an XWayland one, with the panel's client size.
  EXPECT_EQ(janela->no.value("shell", ""), "xdg_shell");
  EXPECT_EQ(janela->conteudo().largura, 820);
  EXPECT_EQ(janela->conteudo().altura, 540);

  ASSERT_TRUE(esperarTela("login")) << telaMostrada(img) << "\n" << testes::lerArquivo(log());
  EXPECT_EQ(cor(*img, 424, 269), corAzul) << "\"Entrar\"";
  EXPECT_EQ(cor(*img, 512, 132), corAzul) << "the focused e-mail field's frame";
  EXPECT_EQ(cor(*img, 512, 200), corLinha) << "the password field's frame";
  entrar();

  // "Configurações" and "Voltar", clicked with the compositor's pointer, switch screens.
  clicar(84, 511);
  EXPECT_TRUE(esperarTela("config")) << telaMostrada(img);
  clicar(656, 269);
  EXPECT_TRUE(esperarTela("conta")) << telaMostrada(img);

  // Closed as the compositor closes a window (Shift+Super+Q's kill), it ends with status 0.
  ASSERT_TRUE(sway->swaymsg("[con_id=" + std::to_string(janela->id()) + "] kill"));
  EXPECT_EQ(painel.esperar(30s), 0) << testes::lerArquivo(log());
}

// The row under the pointer stands out. Its menu, dismissed by a click outside the panel, leaves
// none standing out: the crossings the menu's grab swallowed or made up are not trusted.
TEST_F(PainelWayland, MenuFechadoComCliqueForaNaoDeixaLinhaDestacada) {
  vincular(1);
  if (HasFatalFailure()) return;
  abrir();
  entrar();
  if (HasFatalFailure()) return;
  // The list's first row, 64 pixels from the list's top (98); the highlight's colour at its left
  // edge, where nothing else is drawn.
  constexpr int topo = 98, esquerda = 293;
  auto destacada = [&] { return (img = captura()) && cor(*img, esquerda + 12, topo + 50) == corGelo; };
  // Loaded: the row's dot.
  ASSERT_TRUE(testes::esperarAte([&] { return (img = captura()) && cor(*img, esquerda + 29, topo + 32) != corBranco; }))
      << "a lista não carregou";
  // The pointer at the row's foot: the menu opens there, over the list's empty part below it.
  apontar(esquerda + 100, topo + 60);
  ASSERT_TRUE(testes::esperarAte(destacada)) << "a linha sob o ponteiro não se destacou";
  // Whether the menu shows: its items' text, where the list is otherwise all white.
  auto menuAberto = [&] {
    if (!(img = captura())) return false;
    for (int y = topo + 70; y < topo + 110; ++y)
      for (int x = esquerda + 110; x < esquerda + 200; ++x)
        if (cor(*img, x, y) != corBranco) return true;
    return false;
  };
  ASSERT_TRUE(sway->clicar(3));
  ASSERT_TRUE(testes::esperarAte(menuAberto)) << "o menu não abriu";
  // A click on the desktop, away from the panel, dismisses it.
  ASSERT_TRUE(sway->moverPonteiro(5, 5));
  ASSERT_TRUE(sway->clicar());
  EXPECT_TRUE(testes::esperarAte([&] { return !menuAberto(); })) << "o menu não fechou";
  EXPECT_TRUE(testes::esperarAte([&] { return !destacada(); })) << "a linha ficou destacada";
}

// Taken from a monitor at 100 % to one at 200 % and back, the panel is laid out at each monitor's
// scale: "Entrar" and the fields are painted where the layout puts them in that monitor's pixels,
// and the pointer finds them there.
class PainelDuasEscalas : public PainelWayland {
 public:
  std::vector<testes::SaidaSway> saidas() const override { return {{1280, 800, 1, 0, 0}, {2560, 1600, 2, 1280, 0}}; }
  // A layout point in a screenshot, which comes in the pixels of the monitor the window is on.
  std::uint32_t em(int x, int y) const {
    const int k = img->largura() / cliente().largura;
    return cor(*img, k * x + k / 2, k * y + k / 2);
  }
  // Which screen shows, by the same points as telaMostrada, at the screenshot's scale.
  bool mostra(const std::string& tela) {
    return testes::esperarAte([&] {
      if (!(img = captura()) || img->largura() < 820 || em(10, 400) != corNoite) return false;
      const auto a = em(300, 345), b = em(300, 400);
      const std::string vista = a == corBranco && b == corBranco ? "login"
                                : a == corGelo && b == corBranco ? "conta"
                                : a == corGelo && b == corGelo   ? "config"
                                                                 : "outra";
      return vista == tela;
    });
  }
  bool levarPara(int saida) {
    // Moved as a user drags it, and still the window with the keyboard focus (sway leaves the
    // focus on the output the window left).
    const std::string con = "[con_id=" + std::to_string(janela->id()) + "] ";
    if (!sway->swaymsg(con + "move container to output HEADLESS-" + std::to_string(saida)) ||
        !sway->swaymsg(con + "focus"))
      return false;
    const int x0 = saida == 1 ? 0 : 1280;
    return testes::esperarAte([&] { return cliente().x >= x0 && cliente().x + 820 <= x0 + 1280; });
  }
};

TEST_F(PainelDuasEscalas, SegueAEscalaDoMonitor) {
  abrir();
  ASSERT_TRUE(mostra("login")) << testes::lerArquivo(log());
  ASSERT_TRUE(levarPara(2));
  ASSERT_TRUE(mostra("login"));
  // The buttons are painted after the window's own area: the picture once every part has caught up.
  testes::esperarAte([&] {
    return mostra("login") && img->largura() == 2 * 820 && em(424, 269) == corAzul && em(512, 132) == corAzul &&
           em(512, 200) == corLinha;
  });
  EXPECT_EQ(img->largura(), 2 * 820) << "not on the 200 % monitor";
  EXPECT_EQ(em(424, 269), corAzul) << "\"Entrar\"";
  EXPECT_EQ(em(512, 132), corAzul) << "the focused e-mail field's frame";
  EXPECT_EQ(em(512, 200), corLinha) << "the password field's frame";
  // Clicked where they are painted, the fields take the typing and "Entrar" signs in.
  clicar(540, 151);
  ASSERT_TRUE(sway->teclar({"texto:" + email}));
  clicar(540, 219);
  ASSERT_TRUE(sway->teclar({"texto:" + senhaConta}));
  clicar(424, 269);
  ASSERT_TRUE(mostra("conta")) << testes::lerArquivo(log()) << srv->textoLog();

  ASSERT_TRUE(levarPara(1));
  ASSERT_TRUE(mostra("conta"));
  clicar(84, 511);
  EXPECT_TRUE(mostra("config")) << "\"Configurações\" não foi achado";
}

// The same program as an X client of the desktop's XWayland, as GDK_BACKEND=x11 makes it: keys
// and the pointer reach it there too.
class PainelXwayland : public PainelWayland {
 public:
  bool xwayland() const override { return true; }
};

TEST_F(PainelXwayland, EntraPeloTecladoEMudaDeTelaPeloPonteiro) {
  abrir();
  EXPECT_EQ(janela->no.value("shell", ""), "xwayland");
  EXPECT_EQ(janela->conteudo().largura, 820);
  EXPECT_EQ(janela->conteudo().altura, 540);
  entrar();
  clicar(84, 511);
  EXPECT_TRUE(esperarTela("config")) << telaMostrada(img);
}

// A mouse wheel's notch moves the list by one row, whichever way, however the compositor sizes
// its fine scrolling.
TEST_F(PainelWayland, CadaEntalheDaRodaRolaUmaLinha) {
  // Twenty computers in the account.
  vincular(20);
  if (HasFatalFailure()) return;
  abrir();
  entrar();

  // The list's rows, 64 pixels each, from its top (98) to its bottom (334), loaded: the separator
  // above the second row. The scroll bar at the right moves otherwise than the rows: left out.
  constexpr int topo = 98, fundo = 334, linha = 64, esquerda = 293, direita = 735;
  ASSERT_TRUE(
      testes::esperarAte([&] { return (img = captura()) && cor(*img, esquerda + 100, topo + linha) == corLinha; }));
  // The rows between y0 and y1 of a screenshot.
  auto faixa = [&](const plataforma::Imagem& i, int y0, int y1) {
    std::vector<std::uint32_t> v;
    for (int y = y0; y < y1; ++y)
      for (int x = esquerda; x < direita; x += 3) v.push_back(i.pixel(x, y));
    return v;
  };
  // The pointer over the sidebar, far from the list (no row highlighted), and the wheel there.
  apontar(100, 420);
  std::optional<plataforma::Imagem> antes;
  ASSERT_TRUE(testes::esperarAte([&] {
    antes = captura();
    return antes && cor(*antes, esquerda + 20, topo + 2 * linha + 10) == corBranco;
  }));
  // One notch toward the user: what was one row down is now at the top.
  ASSERT_TRUE(sway->roda(-1));
  EXPECT_TRUE(testes::esperarAte([&] {
    return (img = captura()) && faixa(*img, topo, fundo - linha) == faixa(*antes, topo + linha, fundo);
  })) << "a lista não rolou uma linha";
  // One notch back: the list as it was.
  ASSERT_TRUE(sway->roda(1));
  EXPECT_TRUE(testes::esperarAte([&] {
    return (img = captura()) && faixa(*img, topo, fundo) == faixa(*antes, topo, fundo);
  })) << "a lista não voltou uma linha";
}

}  // namespace

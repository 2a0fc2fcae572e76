// The panel's screens, typing, Tab, Enter, the wheel and the close button, at 96 and 144 DPI.
#include "bancada.hpp"
#include "comum/xsettings.hpp"

namespace {

using namespace testes;

class PainelXvfb : public BancadaPainel, public testing::WithParamInterface<double> {
 public:
  double escala() const override { return GetParam(); }
};

TEST_P(PainelXvfb, EntrarPeloTeclado) {
  criarConta("outra");
  abrirPainel();

  // The client area at the display's scale, and the sign-in screen with the e-mail focused.
  auto g = x->rodar({"xdotool", "getwindowgeometry", janela});
  EXPECT_NE(g.texto.find("Geometry: " + std::to_string(n(820)) + "x" + std::to_string(n(540))), std::string::npos)
      << g.texto;
  // The class the installed desktop entry names (StartupWMClass): the desktop groups the running
  // panel under its launcher by it.
  if (!windows()) {
    EXPECT_EQ(x->classe(janela), testes::classeDoPrograma);
  }
  ASSERT_TRUE(esperarTela("login")) << telaMostrada() << "\n" << testes::lerArquivo(log());
  auto img = captura();
  ASSERT_TRUE(img);
  EXPECT_EQ(cor(*img, n(424), n(269)), corAzul) << "\"Entrar\"";
  EXPECT_EQ(cor(*img, n(512), n(132)), corAzul) << "the focused e-mail field's frame";
  EXPECT_EQ(cor(*img, n(512), n(200)), corLinha) << "the password field's frame";
  guardarCaptura("login");

  // Typing reaches the fields; Tab goes from the e-mail to the password; Enter signs in.
  x->rodar({"xdotool", "type", "--delay", "15", email});
  x->rodar({"xdotool", "key", "Tab"});
  x->rodar({"xdotool", "type", "--delay", "15", senhaConta});
  x->rodar({"xdotool", "key", "Return"});
  ASSERT_TRUE(esperarTela("conta")) << telaMostrada() << "\n" << testes::lerArquivo(log()) << srv->textoLog();

  // "Configurações" and "Voltar" switch screens.
  clicar(84, 511);
  EXPECT_TRUE(esperarTela("config")) << telaMostrada();
  guardarCaptura("config");
  clicar(656, 269);
  EXPECT_TRUE(esperarTela("conta")) << telaMostrada();

  EXPECT_EQ(fechar(), 0) << testes::lerArquivo(log());
}

TEST_P(PainelXvfb, RodaSobreABarraRolaALista) {
  criarConta("painel");
  // Twenty computers in the account, each linked while a stand-in of its agent is connected (the
  // server links only a computer it hears from); off line once linked.
  const std::string token = tokenDaConta();
  ASSERT_FALSE(token.empty());
  for (int i = 0; i < 20; ++i) {
    const std::string id = std::to_string(100000100 + i);
    auto agente = testes::conexaoDeAgente(srv->endereco(), id, maquinaDosAgentes());
    ASSERT_TRUE(agente) << agente.error().texto;
    conta::Pedido p;
    p.Acao = "vincular";
    p.Token = token;
    p.ID = id;
    p.Nome = "computador " + std::to_string(i);
    auto r = conta::Pedir(srv->endereco(), "", nullptr, p);
    ASSERT_TRUE(r) << r.error().texto;
  }

  abrirPainel();
  ASSERT_TRUE(esperarTela("conta")) << telaMostrada() << "\n" << testes::lerArquivo(log());
  // Loaded: the separator above the second row.
  const int topoLista = n(98);
  ASSERT_TRUE(testes::esperarAte([&] {
    auto img = captura();
    return img && cor(*img, n(293) + n(100), topoLista + n(64)) == corLinha;
  }));

  auto regiao = [&](const plataforma::Imagem& img) {
    std::vector<std::uint32_t> v;
    for (int y = n(98); y < n(334); y += 2)
      for (int xx = n(293); xx < n(787); xx += 2) v.push_back(img.pixel(xx, y));
    return v;
  };
  // The pointer over the sidebar, far from the list (no row highlighted), and the wheel there.
  x->rodar({"xdotool", "mousemove", "--window", janela, std::to_string(n(100)), std::to_string(n(420))});
  std::optional<plataforma::Imagem> antes;
  ASSERT_TRUE(testes::esperarAte([&] {
    antes = captura();
    return antes && cor(*antes, n(293) + n(20), n(98) + 2 * n(64) + n(10)) == corBranco;
  }));
  guardarCaptura("lista");
  for (int i = 0; i < 3; ++i) x->rodar({"xdotool", "click", "5"});
  EXPECT_TRUE(testes::esperarAte([&] {
    auto img = captura();
    return img && regiao(*img) != regiao(*antes);
  })) << "a lista não rolou";
  for (int i = 0; i < 3; ++i) x->rodar({"xdotool", "click", "4"});
  EXPECT_TRUE(testes::esperarAte([&] {
    auto img = captura();
    return img && regiao(*img) == regiao(*antes);
  })) << "a lista não voltou ao topo";

  EXPECT_EQ(fechar(), 0) << testes::lerArquivo(log());
}

INSTANTIATE_TEST_SUITE_P(Escalas, PainelXvfb, testing::Values(1.0, 1.5),
                         [](const auto& i) { return i.param == 1.0 ? std::string("96dpi") : std::string("144dpi"); });

// The display's DPI changed while the panel is open (a desktop's font setting, or the window taken
// to a monitor of another density): the panel is then laid out, sized and lettered at the new
// scale, and the controls the user clicks are where the picture shows them.
class PainelMudaDeDpi : public BancadaPainel {
 public:
  double escala() const override { return atual; }
  double atual = 1;

  // The client area's size, as the window manager reports it.
  std::string geometria() { return x->rodar({"xdotool", "getwindowgeometry", janela}).texto; }
  bool esperarTamanho() {
    const std::string g = "Geometry: " + std::to_string(n(820)) + "x" + std::to_string(n(540));
    return testes::esperarAte([&] { return geometria().find(g) != std::string::npos; }, 20s);
  }
};

TEST_F(PainelMudaDeDpi, SegueADpiDaTela) {
  if (windows()) GTEST_SKIP() << "um programa do Windows sob o Wine não recebe a mudança de DPI da área de trabalho";
  testes::GerenteXSettings desktop(x->display());
  ASSERT_TRUE(desktop.valido());
  criarConta("outra");
  abrirPainel();
  ASSERT_TRUE(esperarTela("login")) << telaMostrada() << "\n" << testes::lerArquivo(log());
  ASSERT_TRUE(esperarTamanho()) << geometria();

  desktop.publicar(144);
  atual = 1.5;
  ASSERT_TRUE(esperarTamanho()) << geometria();
  ASSERT_TRUE(esperarTela("login")) << telaMostrada();
  auto img = captura();
  ASSERT_TRUE(img);
  EXPECT_EQ(cor(*img, n(424), n(269)), corAzul) << "\"Entrar\"";
  EXPECT_EQ(cor(*img, n(512), n(132)), corAzul) << "the focused e-mail field's frame";
  guardarCaptura("144dpi");
  // Clicked where the picture shows them, the fields take the typing and "Entrar" signs in.
  clicar(540, 151);
  x->rodar({"xdotool", "type", "--delay", "15", email});
  clicar(540, 219);
  x->rodar({"xdotool", "type", "--delay", "15", senhaConta});
  clicar(424, 269);
  ASSERT_TRUE(esperarTela("conta")) << telaMostrada() << "\n" << testes::lerArquivo(log());

  // And back.
  desktop.publicar(96);
  atual = 1;
  ASSERT_TRUE(esperarTamanho()) << geometria();
  EXPECT_TRUE(esperarTela("conta")) << telaMostrada();
  clicar(84, 511);
  EXPECT_TRUE(esperarTela("config")) << telaMostrada();

  EXPECT_EQ(fechar(), 0) << testes::lerArquivo(log());
}

}  // namespace

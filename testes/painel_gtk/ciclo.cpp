// The panel window's life: timers and work posted from other threads arrive on the window's
// thread, the yes/no question shows its icon and, like the list's menu, answers what the user
// chose, the window manager's close ends rodar(), and posts after that are dropped.
#include <thread>

#include "bancada.hpp"

namespace {

using namespace painel_gtk;

// The visible windows of this process: the panel, and a menu or question box while one is up.
std::size_t janelasVisiveis(const testes::Xvfb& x) {
  auto s = x.rodar({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(::getpid()), "--name", ""});
  std::size_t n = 0;
  for (char c : s.texto) n += c == '\n';
  return s.status == 0 ? n : 0;
}

// The icon shown inside the visible message box, read from GTK on its thread: empty when the box
// shows none.
std::string iconeDaCaixa() {
  std::string nome;
  GList* janelas = gtk_window_list_toplevels();
  for (GList* l = janelas; l; l = l->next) {
    if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_mapped(GTK_WIDGET(l->data))) continue;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* imagem = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(l->data));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!imagem || !GTK_IS_IMAGE(imagem) || !gtk_widget_get_mapped(imagem)) continue;
    const gchar* icone = nullptr;
    if (gtk_image_get_storage_type(GTK_IMAGE(imagem)) == GTK_IMAGE_ICON_NAME)
      gtk_image_get_icon_name(GTK_IMAGE(imagem), &icone, nullptr);
    if (icone) nome = icone;
  }
  g_list_free(janelas);
  return nome;
}

TEST(PainelGtk, TemporizadorPostarMenuConfirmacaoEFechar) {
  std::string porque;
  Ambiente* a = ambiente(96, porque);
  if (!a) GTEST_SKIP() << porque;
  Bancada b(*a);
  b.aoClique = [&](Controle c) {
    if (c == botao2) b.registro().anotar("confirmar " + std::to_string(b.janela().confirmar("Tirar da lista?")));
  };
  b.aoCliqueDireito = [&](int x, int y) {
    const int id = b.janela().menu({{1, "Conectar", false}, {2, "Tirar da lista", true}}, x, y);
    b.registro().anotar("menu " + std::to_string(id));
  };
  b.rodar([&](Bancada& b) {
    ASSERT_TRUE(b.achar()) << "a janela não apareceu";
    auto& r = b.registro();

    std::size_t desde = r.tamanho();
    b.naJanela([&] {
      b.janela().iniciarTemporizador(7, 20);
      return 0;
    });
    EXPECT_TRUE(r.esperar(desde, "temporizador 7"));

    // Three posts from another thread: three arrivals, all on the window's thread.
    desde = r.tamanho();
    std::thread([&] {
      for (int i = 0; i < 3; ++i) b.janela().postar();
    }).join();
    EXPECT_TRUE(testes::esperarAte([&] { return r.filtrar(desde, {"postado"}).size() == 3; }));
    EXPECT_EQ(r.filtrar(desde, {"postado"}), (std::vector<std::string>(3, "postado")));
    EXPECT_FALSE(r.tem(desde, "temporizador 7 fora"));

    // The question box: Enter takes the default answer, yes; Alt+N answers no.
    const std::size_t base = janelasVisiveis(b.x());
    struct Resposta {
      std::string tecla, esperado;
    };
    for (const auto& [tecla, esperado] : std::vector<Resposta>{{"Return", "confirmar 1"}, {"alt+n", "confirmar 0"}}) {
      desde = r.tamanho();
      auto [bx, by] = b.meio(botao2);
      b.clicar(bx, by);
      EXPECT_TRUE(testes::esperarAte([&] {
        auto s = b.x().rodar({"xdotool", "search", "--onlyvisible", "--name", "^Tavel Quimora$"});
        return s.status == 0 && !s.texto.empty();
      })) << "a pergunta não apareceu";
      // Marked as a question at a glance, as the error box is marked as an error.
      std::string icone;
      EXPECT_TRUE(testes::esperarAte([&] { return (icone = b.naJanela(iconeDaCaixa)) == "dialog-question"; }))
          << "ícone da pergunta: \"" << icone << "\"";
      EXPECT_TRUE(testes::repetirAte([&] { b.teclas({tecla}); },
                                     [&] { return r.filtrar(desde, {"confirmar"}).size() > 0; }, 30s, 3s));
      EXPECT_EQ(r.filtrar(desde, {"confirmar"}), std::vector<std::string>{esperado}) << tecla;
      b.x().rodar({"xdotool", "windowactivate", "--sync", b.id()});
    }

    // The menu: Escape chooses nothing; the first item is off, so Down lands on the second.
    auto rl = b.ret(lista);
    for (const auto& [teclas, esperado] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"Escape"}, "menu 0"}, {{"Down", "Return"}, "menu 2"}}) {
      desde = r.tamanho();
      b.clicar(rl.x + 30, rl.y + 30, 3);
      EXPECT_TRUE(testes::esperarAte([&] { return janelasVisiveis(b.x()) > base; })) << "o menu não abriu";
      b.teclas(teclas);
      EXPECT_TRUE(r.esperar(desde, esperado)) << esperado;
      EXPECT_EQ(r.filtrar(desde, {"menu"}), std::vector<std::string>{esperado});
    }

    // The window manager's close (Alt+F4 in openbox) ends rodar().
    b.x().rodar({"xdotool", "windowactivate", "--sync", b.id()});
    b.teclas({"alt+F4"});
    EXPECT_TRUE(testes::esperarAte([&] { return b.terminou(); })) << "rodar() não terminou com a janela fechada";
  });

  // Closed: posts from any thread are dropped.
  const std::size_t desde = b.registro().tamanho();
  b.janela().postar();
  std::thread([&] { b.janela().postar(); }).join();
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(b.registro().tem(desde, "postado"));
}

}  // namespace

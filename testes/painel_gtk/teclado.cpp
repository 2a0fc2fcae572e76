// The keyboard on the panel window: Tab and Shift+Tab through the shown controls with a tab stop
// in order of creation, Enter in a field and on a button, typing into a field and a password
// field that shows no character of what was typed.
#include "bancada.hpp"

namespace {

using namespace painel_gtk;

TEST(PainelGtk, TabEnterEDigitacao) {
  std::string porque;
  Ambiente* a = ambiente(96, porque);
  if (!a) GTEST_SKIP() << porque;
  Bancada b(*a);
  b.rodar([&](Bancada& b) {
    ASSERT_TRUE(b.achar()) << "a janela não apareceu";
    auto& r = b.registro();
    ASSERT_TRUE(testes::esperarAte([&] { return r.focado() == campo; })) << "o campo não recebeu o foco";

    // Never the button without a tab stop, the hidden field or the list.
    struct Passo {
      std::string tecla;
      Controle depois;
    };
    const std::vector<Passo> volta = {
        {"Tab", senha},        {"Tab", botao},       {"Tab", botao2},      {"Tab", campo},
        {"shift+Tab", botao2}, {"shift+Tab", botao}, {"shift+Tab", senha}, {"shift+Tab", campo},
    };
    for (const auto& p : volta) {
      b.teclas({p.tecla});
      EXPECT_TRUE(testes::esperarAte([&] { return r.focado() == p.depois; }))
          << p.tecla << ": foco em " << r.focado() << " em vez de " << p.depois;
    }
    // A control hidden since is left out too.
    b.naJanela([&] {
      b.janela().mostrar(senha, false);
      return 0;
    });
    b.teclas({"Tab"});
    EXPECT_TRUE(testes::esperarAte([&] { return r.focado() == botao; })) << "foco em " << r.focado();
    b.naJanela([&] {
      b.janela().mostrar(senha, true);
      b.janela().focar(campo);
      return 0;
    });
    ASSERT_TRUE(testes::esperarAte([&] { return r.focado() == campo; }));

    // Types into an emptied, focused control until its text is `texto`. A character outside the
    // keyboard map is typed by xdotool through a key it maps for the moment and maps back at once;
    // on a loaded machine the window may read that key after the map is back and see nothing, so
    // a lost character gets a few more tries, while a control that mangles the text fails each one.
    auto digitar = [&](Controle c, const std::string& texto) {
      auto lido = [&] { return b.naJanela([&] { return b.janela().texto(c); }); };
      for (int tentativa = 0; tentativa < 3; ++tentativa) {
        b.naJanela([&] {
          b.janela().definirTexto(c, "");
          b.janela().focar(c);
          return 0;
        });
        b.x().rodar({"xdotool", "type", "--delay", "20", texto});
        if (testes::esperarAte([&] { return lido() == texto; }, 10s)) return true;
      }
      ADD_FAILURE() << "digitado \"" << texto << "\", lido \"" << lido() << "\"";
      return false;
    };

    // Typing reaches the field; Enter there is the panel's Enter.
    std::size_t desde = r.tamanho();
    digitar(campo, "Olá 1");
    b.teclas({"Return"});
    EXPECT_TRUE(r.esperar(desde, "enter"));

    // On a button Enter and Space press it, and are no Enter of the panel.
    desde = r.tamanho();
    b.naJanela([&] {
      b.janela().focar(botao);
      return 0;
    });
    ASSERT_TRUE(testes::esperarAte([&] { return r.focado() == botao; }));
    b.teclas({"Return"});
    EXPECT_TRUE(r.esperar(desde, "clique 3"));
    b.teclas({"space"});
    EXPECT_TRUE(testes::esperarAte([&] { return r.filtrar(desde, {"clique"}).size() == 2; }));
    EXPECT_FALSE(r.tem(desde, "enter"));

    // The password field reads back what was typed and shows the same for any text of that length,
    // which a plain field does not.
    auto fotoDe = [&](Controle c, const std::string& texto) {
      digitar(c, texto);
      b.afastar();
      std::string porque;
      std::vector<std::uint32_t> pontos;
      auto img = b.foto(porque);
      EXPECT_TRUE(img) << porque;
      if (!img) return pontos;
      auto ret = b.ret(c);
      for (int y = ret.y; y < ret.y + ret.h; ++y)
        for (int x = ret.x; x < ret.x + ret.w; ++x) pontos.push_back(cor(*img, x, y));
      return pontos;
    };
    const auto senhaAbc = fotoDe(senha, "abc"), senhaXyz = fotoDe(senha, "xyz");
    const auto campoAbc = fotoDe(campo, "abc"), campoXyz = fotoDe(campo, "xyz");
    EXPECT_EQ(senhaAbc, senhaXyz) << "o campo de senha mostra os caracteres";
    EXPECT_NE(campoAbc, campoXyz) << "a comparação não distingue textos";
    EXPECT_NE(senhaAbc, campoAbc);
  });
}

}  // namespace

namespace {

using namespace painel_gtk;

// The panel's text fields in order of creation, found in its window's widget tree.
std::vector<GtkEditable*> camposDoPainel() {
  std::vector<GtkEditable*> campos;
  std::function<void(GtkWidget*)> descer = [&](GtkWidget* w) {
    if (GTK_IS_ENTRY(w)) campos.push_back(GTK_EDITABLE(w));
    if (GTK_IS_CONTAINER(w))
      gtk_container_forall(
          GTK_CONTAINER(w), [](GtkWidget* filho, gpointer f) { (*static_cast<decltype(descer)*>(f))(filho); }, &descer);
  };
  GList* janelas = gtk_window_list_toplevels();
  for (GList* l = janelas; l; l = l->next)
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(l->data)), titulo) == 0) descer(GTK_WIDGET(l->data));
  g_list_free(janelas);
  return campos;
}

// Tab selects the whole text of the field it enters; the field it leaves must not go on showing a
// selection, or two fields look active at once.
TEST(PainelGtk, TabParaForaDeUmCampoTiraSuaSelecao) {
  std::string porque;
  Ambiente* a = ambiente(96, porque);
  if (!a) GTEST_SKIP() << porque;
  Bancada b(*a);
  b.rodar([&](Bancada& b) {
    ASSERT_TRUE(b.achar()) << "a janela não apareceu";
    auto& r = b.registro();
    b.naJanela([&] {
      b.janela().definirTexto(campo, "fulano@exemplo.com");
      b.janela().definirTexto(senha, "segredo");
      b.janela().focar(campo);
      return 0;
    });
    ASSERT_TRUE(testes::esperarAte([&] { return r.focado() == campo; })) << "o campo não recebeu o foco";

    // The fields (1 and 2) that show a selection.
    auto selecionados = [&] {
      return b.naJanela([] {
        auto campos = camposDoPainel();
        std::vector<Controle> com;
        for (Controle c : {campo, senha})
          if (static_cast<std::size_t>(c) <= campos.size() &&
              gtk_editable_get_selection_bounds(campos[static_cast<std::size_t>(c) - 1], nullptr, nullptr))
            com.push_back(c);
        return com;
      });
    };
    ASSERT_EQ(b.naJanela([] { return camposDoPainel().size(); }), 3u) << "os campos do painel não foram achados";

    struct Passo {
      std::string tecla;
      Controle foco;
      std::vector<Controle> selecionados;
    };
    const std::vector<Passo> passos = {
        {"Tab", senha, {senha}},        // from a field to a field
        {"Tab", botao, {}},             // from a field to a button
        {"shift+Tab", senha, {senha}},  // back into the field
        {"shift+Tab", campo, {campo}},  // backwards from a field to a field
        {"Tab", senha, {senha}},
    };
    for (const auto& p : passos) {
      b.teclas({p.tecla});
      std::vector<Controle> vistos;
      EXPECT_TRUE(testes::esperarAte([&] {
        return r.focado() == p.foco && (vistos = selecionados()) == p.selecionados;
      })) << p.tecla
          << " para " << p.foco << ": foco em " << r.focado() << ", " << vistos.size()
          << " campo(s) com texto selecionado, o primeiro " << (vistos.empty() ? 0 : vistos[0]);
    }

    // A window in front (here the panel's own question) takes the focus from the whole window, not
    // from the field: the field's selection is still there when the user comes back.
    auto pergunta =
        std::async(std::launch::async, [&] { return b.naJanela([&] { return b.janela().confirmar("?"); }); });
    auto perguntaComFoco = [&] {
      return b.naJanela([] {
        bool tem = false;
        GList* janelas = gtk_window_list_toplevels();
        for (GList* l = janelas; l; l = l->next)
          tem = tem || (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_window_has_toplevel_focus(GTK_WINDOW(l->data)));
        g_list_free(janelas);
        return tem;
      });
    };
    EXPECT_TRUE(testes::esperarAte(perguntaComFoco)) << "a pergunta não recebeu o foco";
    EXPECT_EQ(selecionados(), std::vector<Controle>{senha});
    EXPECT_TRUE(testes::repetirAte([&] { b.teclas({"Escape"}); },
                                   [&] { return pergunta.wait_for(0s) == std::future_status::ready; }, 30s, 3s));
    EXPECT_FALSE(pergunta.get());
    EXPECT_TRUE(testes::esperarAte([&] { return r.focado() == senha; })) << "foco em " << r.focado();
    EXPECT_EQ(selecionados(), std::vector<Controle>{senha});
  });
}

}  // namespace

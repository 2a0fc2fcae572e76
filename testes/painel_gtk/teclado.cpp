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

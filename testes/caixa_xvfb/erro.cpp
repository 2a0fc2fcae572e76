// The fatal-error box in a private X server: the log line comes first, the box waits for the
// user, and dismissing it ends the process with status 1.
#include <gtest/gtest.h>

#include "comum/xvfb.hpp"

namespace {

using namespace std::chrono_literals;

std::string janelaDoErro(const testes::Xvfb& x) {
  auto s = x.rodar({"xdotool", "search", "--onlyvisible", "--name", "^Tavel Quimora$"});
  if (s.status != 0 || s.texto.empty()) return {};
  return s.texto.substr(0, s.texto.find('\n'));
}

TEST(CaixaDeErro, MostraEEsperaOUsuario) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "xprop"}); !f.empty())
    GTEST_SKIP() << "faltam " << f << ": a caixa de erro não foi vista";
  testes::Xvfb x(800, 600);
  testes::PastaTemp pasta;
  const std::string log = pasta / "log";
  testes::Processo v(BINARIO_VISUALIZADOR, {"-id", "123"},
                     {{"DISPLAY", x.display()},
                      {"HOME", pasta / "home"},
                      {"XDG_CONFIG_HOME", pasta / "config"},
                      {"XDG_DATA_HOME", pasta / "dados"},
                      {"TAVELQUIMORA_SENHA", ""}},
                     log);

  std::string janela;
  ASSERT_TRUE(testes::esperarAte([&] { return !(janela = janelaDoErro(x)).empty() || !v.vivo(); }, 60s));
  ASSERT_FALSE(janela.empty()) << "o programa saiu sem mostrar a caixa:\n" << testes::lerArquivo(log);
  EXPECT_TRUE(v.vivo());
  EXPECT_NE(testes::lerArquivo(log).find(" Informe a senha do computador (-senha) ou use -conta.\n"),
            std::string::npos);

  auto texto = x.rodar({"xprop", "-id", janela, "WM_NAME"});
  EXPECT_NE(texto.texto.find("\"Tavel Quimora\""), std::string::npos) << texto.texto;
  EXPECT_EQ(x.classe(janela), testes::classeDoPrograma);

  // A key pressed before the box has the focus is lost: press again until the process ends.
  ASSERT_TRUE(testes::repetirAte(
      [&] {
        x.rodar({"xdotool", "windowfocus", "--sync", janela});
        x.rodar({"xdotool", "key", "Return"});
      },
      [&] { return !v.vivo(); }))
      << "a caixa não fechou com Enter";
  EXPECT_EQ(v.esperar(0ms), 1);
}

}  // namespace

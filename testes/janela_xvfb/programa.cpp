// The executable's window mode in a private X server: the session's frames and the user's input
// go through its window, and the title tells when the agent is gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "comum/xvfb.hpp"

namespace {

using namespace std::chrono_literals;

TEST(ProgramaXvfb, JanelaDaSessao) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "xprop"}); !f.empty())
    GTEST_SKIP() << "faltam " << f << ": a janela do programa não foi vista";
  if (!std::filesystem::exists(BINARIO_SERVIDOR) || !std::filesystem::exists(BINARIO_AGENTE))
    GTEST_SKIP() << "servidor ou agente não compilados";

  testes::Xvfb x(1600, 1000);
  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), {"-largura", "640", "-altura", "400", "-qps", "5"});
  testes::PastaTemp pasta;
  const std::string log = pasta / "log";
  testes::Processo v(BINARIO_VISUALIZADOR,
                     {"-servidor", srv.endereco(), "-id", ag.id(), "-nome", "programa", "-sem-direto"},
                     testes::ambienteDaJanela(x, pasta, ag.senha()), log);

  auto procurar = [&](const std::string& nome) { return x.janelaVisivel(nome); };
  std::string janela;
  ASSERT_TRUE(testes::esperarAte(
      [&] { return !(janela = procurar("^Tavel Quimora - programa \\(pelo servidor\\)$")).empty() || !v.vivo(); },
      60s));
  ASSERT_FALSE(janela.empty()) << "o programa saiu sem abrir a janela:\n" << testes::lerArquivo(log);

  // Painted with Cairo alone: no OpenGL driver mapped (on a machine without a GPU, Mesa's
  // software driver brings LLVM, tens of megabytes resident).
  const std::string mapas = testes::lerArquivo("/proc/" + std::to_string(v.pid()) + "/maps");
  EXPECT_EQ(mapas.find("_dri.so"), std::string::npos);
  EXPECT_EQ(mapas.find("libLLVM"), std::string::npos);

  // Input reaches the agent. A click sent while the window was still being shown went to the
  // root window: click again until one arrives.
  ASSERT_TRUE(testes::repetirAte(
      [&] {
        x.rodar({"xdotool", "mousemove", "--window", janela, "5", "5"});
        x.rodar({"xdotool", "click", "1"});
      },
      [&] {
        for (const auto& e : ag.entradas())
          if (e.value("tipo", "") == "mouse" && e.value("acao", 0) != 0) return true;
        return false;
      }))
      << "o clique não chegou ao agente:\n"
      << ag.textoLog() << testes::lerArquivo(log);

  // The agent ends; the window stays and says so.
  ag.parar();
  EXPECT_TRUE(testes::esperarAte([&] { return !procurar("\\(desconectado\\)$").empty(); }, 60s))
      << testes::lerArquivo(log);
  EXPECT_TRUE(v.vivo());
  v.parar();
}

}  // namespace

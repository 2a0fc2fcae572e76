// Background work: one task at a time, its UI step back on the window's thread, and a window
// that closes while a task runs.
#include <atomic>
#include <future>

#include "painel_teste.hpp"

namespace {

using namespace visualizador;
using namespace std::chrono_literals;

class Fundo : public testes::PainelTeste {};

TEST_F(Fundo, UmaTarefaPorVez) {
  auto& p = iniciar();
  std::promise<void> solta;
  auto liberada = solta.get_future().share();
  std::atomic<int> trabalhos{0};
  std::vector<std::string> passos;

  p.noFundo([&, liberada]() -> std::function<void()> {
    ++trabalhos;
    liberada.wait();
    return [&] {
      EXPECT_FALSE(p.ocupado) << "the step may start new work";
      passos.push_back("primeiro");
      p.noFundo([&]() -> std::function<void()> {
        ++trabalhos;
        return [&] { passos.push_back("segundo"); };
      });
    };
  });
  EXPECT_TRUE(p.ocupado);
  // Dropped, not queued: its work never runs.
  p.noFundo([&]() -> std::function<void()> {
    ++trabalhos;
    return [&] { passos.push_back("descartado"); };
  });
  solta.set_value();
  processar(1);
  EXPECT_TRUE(p.ocupado) << "the step started the second task";
  processar(2);
  EXPECT_FALSE(p.ocupado);
  EXPECT_EQ(trabalhos.load(), 2);
  EXPECT_EQ(passos, (std::vector<std::string>{"primeiro", "segundo"}));
}

// Work that returns no step still clears the busy state, and a busy panel repaints twice: when
// the work starts and when it ends ("Entrar" is drawn pressed meanwhile).
TEST_F(Fundo, SemPassoERepinturas) {
  auto& p = iniciar();
  const auto entrar = botao(idEntrar);
  janela->invalidados.clear();
  p.noFundo([] { return std::function<void()>(); });
  EXPECT_EQ(std::count(janela->invalidados.begin(), janela->invalidados.end(), entrar), 1);
  processar();
  EXPECT_FALSE(p.ocupado);
  EXPECT_EQ(std::count(janela->invalidados.begin(), janela->invalidados.end(), entrar), 2);
}

TEST_F(Fundo, JanelaFechadaComTarefaRodando) {
  auto& p = iniciar();
  std::promise<void> solta;
  auto passoRodou = std::make_shared<std::atomic<bool>>(false);
  p.noFundo([f = solta.get_future().share(), passoRodou]() -> std::function<void()> {
    f.wait();
    return [passoRodou] { passoRodou->store(true); };
  });
  // The window closes: the panel goes while its task still waits.
  p.desligar();
  this->p.reset();
  janela.reset();
  EXPECT_EQ(tarefasSoltas(), 1) << "let go, not waited for";
  solta.set_value();
  // The task ends on its own; nothing posts to the gone window, and the step never runs.
  EXPECT_TRUE(esperarTarefasSoltas(10s));
  EXPECT_EQ(tarefasSoltas(), 0);
  EXPECT_FALSE(passoRodou->load());
}

}  // namespace

#pragma once
// A panel on the recording window system, with its outside world (saved login, local agent,
// account service, programs, browser, clock) played by the test.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../visualizador/ambiente.hpp"
#include "apoio/janela_painel_falsa.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/painel/painel.hpp"

namespace testes {

struct PedidoFeito {
  std::string servidor;
  conta::Pedido pedido;
  bool aprender;
};

// What the account service saw and how it answers. Background tasks hold a share of it: one
// still running when its test ends writes here, never into the next test.
struct Servico {
  std::mutex mu;
  std::vector<PedidoFeito> pedidos;
  std::function<base::Resultado<conta::Resposta>(const conta::Pedido&)> responder;
};

class PainelTeste : public teste::ComPasta {
 public:
  void SetUp() override {
    teste::ComPasta::SetUp();
    janela = std::make_unique<JanelaFalsa>();
  }
  void TearDown() override {
    p.reset();
    janela.reset();
    // Tasks the panel let go must end before the test process does.
    EXPECT_TRUE(visualizador::esperarTarefasSoltas(std::chrono::seconds(20)));
    teste::ComPasta::TearDown();
  }

  visualizador::DependenciasPainel dependencias() {
    visualizador::DependenciasPainel d;
    // The test's login when it gives one, else the file in the test's home.
    d.carregarLogin = [this] { return loginSalvo ? loginSalvo : visualizador::carregarLogin(); };
    d.lerAgenteLocal = [this] { return agente; };
    d.pedir = [s = servico](const std::string& servidor, const conta::Pedido& pedido,
                            bool aprender) -> base::Resultado<conta::Resposta> {
      std::function<base::Resultado<conta::Resposta>(const conta::Pedido&)> r;
      {
        std::lock_guard t(s->mu);
        s->pedidos.push_back({servidor, pedido, aprender});
        r = s->responder;
      }
      return r ? r(pedido) : base::Resultado<conta::Resposta>(conta::Resposta{});
    };
    d.servidorAtual = [] { return visualizador::servidorAtual(); };
    d.caminhoExecutavel = [] { return base::Resultado<std::string>("/opt/tq/visualizador"); };
    d.iniciarPrograma = [this](const std::vector<std::string>& a,
                               const std::vector<std::string>& amb) -> base::Resultado<plataforma::Programa> {
      programas.push_back({a, amb});
      return plataforma::Programa();
    };
    d.executarPrograma = [f = executar](const std::vector<std::string>& a) { return f(a); };
    d.abrirPagina = [this](const std::string& url) { paginas.push_back(url); };
    d.agora = [] { return std::int64_t{1'800'000'000}; };
    return d;
  }

  // Makes the panel and starts it as the program does, at this scale.
  visualizador::painel& iniciar(double escala = 1) {
    p = std::make_unique<visualizador::painel>(dependencias());
    p->hwnd = janela.get();
    p->escala = escala;
    janela->aoFoco = [this](plataforma::Controle c, bool ganhou) { p->focoCampo(c, ganhou); };
    p->iniciar();
    return *p;
  }

  // Runs what background work posted, as the window's loop would: waits for n posts first.
  void processar(int n = 1) {
    ASSERT_TRUE(janela->esperarPostagens(n));
    p->rodarFila();
  }

  // The placement of a control in pixels.
  std::tuple<int, int, int, int, bool> lugar(plataforma::Controle c) {
    const auto& k = janela->at(c);
    return {k.x, k.y, k.w, k.h, k.visivel};
  }
  plataforma::Controle botao(int id) { return p->btn.at(id); }

  std::unique_ptr<JanelaFalsa> janela;
  std::unique_ptr<visualizador::painel> p;
  std::optional<visualizador::loginSalvo> loginSalvo;
  visualizador::agenteLocal agente;
  std::shared_ptr<Servico> servico = std::make_shared<Servico>();
  // Read these once the tasks that make requests have posted their steps.
  std::vector<PedidoFeito>& pedidos = servico->pedidos;
  std::function<base::Resultado<conta::Resposta>(const conta::Pedido&)>& responder = servico->responder;
  std::function<base::Resultado<plataforma::SaidaPrograma>(const std::vector<std::string>&)> executar =
      [](const std::vector<std::string>&) {
        return base::Resultado<plataforma::SaidaPrograma>(plataforma::SaidaPrograma{});
      };
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> programas;
  std::vector<std::string> paginas;
};

inline visualizador::loginSalvo loginDeTeste() { return {"conta.exemplo:7070", "ana@exemplo.com", "tok-1", ""}; }

}  // namespace testes

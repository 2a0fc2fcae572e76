#pragma once
// A panel on the recording window system, with its outside world (saved login, chosen server,
// machine identifier, local agent, account service, programs, browser, clock) played by the test.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apoio/janela_painel_falsa.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"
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

// What the panel keeps on this computer, kept here instead: the saved login with its account key
// and the chosen server. Background tasks save the login, so they hold a share of it too.
struct Guardados {
  mutable std::mutex mu;
  std::optional<visualizador::loginSalvo> login;
  std::optional<seguranca::Chave32> chaveConta;
  std::string servidor;  // empty: the default

  std::string atual() const {
    std::lock_guard t(mu);
    return servidor.empty() ? protocolo::ServidorPadrao : servidor;
  }
};

// This computer's identifier as the panel is told it.
inline const std::string maquinaDeTeste = "w0123456789abcdef0123456789abcdef";

class PainelTeste : public testing::Test {
 public:
  void SetUp() override { janela = std::make_unique<JanelaFalsa>(); }
  void TearDown() override {
    p.reset();
    janela.reset();
    // Tasks the panel let go must end before the test process does.
    EXPECT_TRUE(visualizador::esperarTarefasSoltas(std::chrono::seconds(20)));
  }

  // The saved login, as the next start of the panel will find it.
  void guardarLogin(const visualizador::loginSalvo& l, std::optional<seguranca::Chave32> chave = std::nullopt) {
    std::lock_guard t(guardados->mu);
    guardados->login = l;
    guardados->chaveConta = chave;
  }
  void esquecerLogin() {
    std::lock_guard t(guardados->mu);
    guardados->login.reset();
    guardados->chaveConta.reset();
  }
  std::optional<visualizador::loginSalvo> loginGuardado() const {
    std::lock_guard t(guardados->mu);
    return guardados->login;
  }
  // The server the panel talks to: the chosen one, else the default.
  std::string servidorAtual() const { return guardados->atual(); }
  void escolherServidor(const std::string& s) {
    std::lock_guard t(guardados->mu);
    guardados->servidor = s;
  }

  visualizador::DependenciasPainel dependencias() {
    visualizador::DependenciasPainel d;
    d.carregarLogin = [g = guardados] {
      std::lock_guard t(g->mu);
      return g->login;
    };
    d.salvarLogin = [g = guardados](const std::string& servidor, const std::string& email, const std::string& token,
                                    base::Visao chave) -> base::Vazio {
      if (chave.size() != seguranca::Chave32{}.size()) return base::falha("chave da conta com tamanho errado");
      std::lock_guard t(g->mu);
      g->login = visualizador::loginSalvo{servidor, email, token, "selada"};
      g->chaveConta.emplace();
      std::copy(chave.begin(), chave.end(), g->chaveConta->begin());
      return {};
    };
    d.apagarLogin = [g = guardados] {
      std::lock_guard t(g->mu);
      g->login.reset();
      g->chaveConta.reset();
    };
    d.chave = [g = guardados](const visualizador::loginSalvo&) -> base::Resultado<seguranca::Chave32> {
      std::lock_guard t(g->mu);
      if (!g->chaveConta) return base::falha(visualizador::erroChaveConta);
      return *g->chaveConta;
    };
    // The settings file keeps no choice of the default itself.
    d.definirServidor = [g = guardados](const std::string& servidor) -> base::Vazio {
      std::lock_guard t(g->mu);
      g->servidor = servidor == protocolo::ServidorPadrao ? "" : servidor;
      return {};
    };
    d.maquinaID = [] { return maquinaDeTeste; };
    d.lerAgenteLocal = [this] { return agente; };
    d.problemaConfiguracao = [this] { return problemaConfiguracao; };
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
    d.servidorAtual = [g = guardados] { return g->atual(); };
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
    p->f = fontesEm(escala);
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
  std::shared_ptr<Guardados> guardados = std::make_shared<Guardados>();
  visualizador::agenteLocal agente;
  std::string problemaConfiguracao;  // what the settings files' check says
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

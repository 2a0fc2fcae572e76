// The input queue between the window thread and the network: the window never waits, moves
// merge only with the move right before them, nothing else is merged or reordered.
#include "visualizador/janelas/sessao/fila_entradas.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocolo/mensagens.hpp"

namespace {

using visualizador::EventoEntrada;

// A network that holds every send until opened, and records what went through.
class Rede {
 public:
  visualizador::FilaEntradas::Enviar enviar() {
    return [this](std::uint8_t, base::Visao d) -> base::Vazio {
      std::unique_lock lk(mu_);
      ++comecados_;
      cv_.notify_all();
      cv_.wait(lk, [this] { return aberta_; });
      if (falhar_) return base::falha(base::Erro::fechado());
      enviados_.emplace_back(d.begin(), d.end());
      cv_.notify_all();
      return {};
    };
  }
  void abrir() {
    std::lock_guard lk(mu_);
    aberta_ = true;
    cv_.notify_all();
  }
  void falhar() {
    std::lock_guard lk(mu_);
    falhar_ = true;
  }
  // Waits until `n` sends have started (the first one is then held by the writer, not queued).
  void esperarComecados(int n) {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return comecados_ >= n; });
  }
  std::vector<std::string> esperarEnviados(std::size_t n) {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return enviados_.size() >= n; });
    return enviados_;
  }
  int comecados() {
    std::lock_guard lk(mu_);
    return comecados_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool aberta_ = false, falhar_ = false;
  int comecados_ = 0;
  std::vector<std::string> enviados_;
};

// Events named by their payload: "m…" moves, anything else not.
EventoEntrada ev(const std::string& nome) {
  return {nome[0] == 'm' ? protocolo::TipoMouse : protocolo::TipoTecla, base::Bytes(nome.begin(), nome.end()),
          nome[0] == 'm'};
}

TEST(FilaEntradas, MovimentosSeFundemSoComOAnterior) {
  struct Caso {
    const char* nome;
    std::vector<std::string> enfileirados;  // after "m0", which the writer holds
    std::vector<std::string> esperados;     // after "m0"
  } casos[] = {
      {"movimentos seguidos", {"m1", "m2", "m3"}, {"m3"}},
      {"clique entre movimentos", {"m1", "m2", "cD", "m3", "m4", "cU"}, {"m2", "cD", "m4", "cU"}},
      {"teclas e roda nunca se fundem", {"kA", "kA", "r1", "r1", "kA"}, {"kA", "kA", "r1", "r1", "kA"}},
      {"movimento por último", {"kA", "m1", "m2"}, {"kA", "m2"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Rede rede;
    visualizador::FilaEntradas fila(rede.enviar());
    fila.por(ev("m0"));
    rede.esperarComecados(1);  // the writer holds m0: it can no longer merge
    for (const auto& e : c.enfileirados) fila.por(ev(e));
    rede.abrir();
    std::vector<std::string> esperados{"m0"};
    esperados.insert(esperados.end(), c.esperados.begin(), c.esperados.end());
    EXPECT_EQ(rede.esperarEnviados(esperados.size()), esperados);
    fila.parar();
    EXPECT_EQ(rede.esperarEnviados(0), esperados);
  }
}

// While the network holds the writer, the window thread goes on queueing without waiting; past
// the capacity events are dropped, and what was queued leaves in order once the network moves.
TEST(FilaEntradas, RedeParadaNaoPrendeQuemEnfileira) {
  Rede rede;
  visualizador::FilaEntradas fila(rede.enviar(), 3);
  fila.por(ev("k0"));
  rede.esperarComecados(1);
  for (int i = 1; i <= 1000; ++i) fila.por(ev("k" + std::to_string(i)));
  EXPECT_EQ(rede.comecados(), 1);
  rede.abrir();
  EXPECT_EQ(rede.esperarEnviados(4), (std::vector<std::string>{"k0", "k1", "k2", "k3"}));
  fila.por(ev("k2000"));  // room again
  EXPECT_EQ(rede.esperarEnviados(5).back(), "k2000");
}

// A failed send means a broken session: nothing more is sent.
TEST(FilaEntradas, FalhaDeEnvioEncerraAEscrita) {
  Rede rede;
  visualizador::FilaEntradas fila(rede.enviar());
  rede.falhar();
  fila.por(ev("k0"));
  rede.esperarComecados(1);
  fila.por(ev("k1"));
  rede.abrir();
  fila.parar();
  fila.por(ev("k2"));
  EXPECT_EQ(rede.comecados(), 1);
  EXPECT_TRUE(rede.esperarEnviados(0).empty());
}

// What the window queued as it closed leaves before the session is closed: esvaziar returns once
// the last send has returned, gives up at its limit while the network holds the writer, and does
// not wait on a session that broke.
TEST(FilaEntradas, EsvaziarEsperaOUltimoEnvio) {
  using namespace std::chrono_literals;
  {
    Rede rede;
    visualizador::FilaEntradas fila(rede.enviar());
    EXPECT_TRUE(fila.esvaziar(0ms)) << "nada na fila";
    fila.por(ev("k0"));
    fila.por(ev("k1"));
    rede.esperarComecados(1);
    EXPECT_FALSE(fila.esvaziar(50ms)) << "o envio está preso na rede";
    std::thread abrir([&] {
      rede.esperarComecados(1);
      rede.abrir();
    });
    EXPECT_TRUE(fila.esvaziar(60s));
    abrir.join();
    // Already sent, not merely taken off the queue.
    EXPECT_EQ(rede.esperarEnviados(0), (std::vector<std::string>{"k0", "k1"}));
  }
  {
    Rede rede;
    visualizador::FilaEntradas fila(rede.enviar());
    rede.falhar();
    fila.por(ev("k0"));
    fila.por(ev("k1"));
    rede.abrir();
    EXPECT_TRUE(fila.esvaziar(60s)) << "a sessão quebrou";
    EXPECT_EQ(rede.comecados(), 1);
  }
}

// parar() drops what has not left and returns once the send in progress returns.
TEST(FilaEntradas, PararDescartaOQueNaoSaiu) {
  Rede rede;
  visualizador::FilaEntradas fila(rede.enviar());
  fila.por(ev("k0"));
  rede.esperarComecados(1);
  fila.por(ev("k1"));
  std::thread fechar([&] { rede.abrir(); });
  fila.parar();
  fechar.join();
  auto enviados = rede.esperarEnviados(1);
  EXPECT_EQ(enviados.front(), "k0");
  EXPECT_LE(enviados.size(), 2u);
}

}  // namespace

#include "visualizador/janelas/sessao/janela.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include "base/log.hpp"
#include "base/thread.hpp"
#include "plataforma/janela_sessao.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/sessao/entradas.hpp"
#include "visualizador/janelas/sessao/fila_entradas.hpp"
#include "visualizador/janelas/sessao/receber.hpp"

namespace visualizador {

std::string tituloDesconectado(const std::string& titulo) { return titulo + sufixoDesconectado; }

namespace {
// How long a closed window's last input may take to leave.
constexpr std::chrono::milliseconds prazoSoltar{1'000};
}  // namespace

int janela(conexao& sessao, quadro& q, const std::string& titulo) {
  // Input leaves from the queue's own thread: the window never waits for the network.
  FilaEntradas fila([&sessao](std::uint8_t tipo, base::Visao dados) { return sessao.enviar(tipo, dados); });
  if (!fila.iniciada()) {
    base::registrar("janela: " + fila.iniciada().error().mensagem());
    return 1;
  }
  entradas ent([&fila](EventoEntrada e) { fila.por(std::move(e)); });

  plataforma::EventosSessao ev;
  ev.mover = [&ent](int x, int y, int l, int a) { ent.mover(x, y, l, a); };
  ev.botao = [&ent](plataforma::BotaoSessao b, bool desce, int x, int y, int l, int a) {
    ent.botao(b, desce, x, y, l, a);
  };
  ev.roda = [&ent](int delta) { ent.roda(delta); };
  ev.tecla = [&ent](plataforma::TeclaWindows t, bool desce) { ent.tecla(t, desce); };
  ev.comQuadro = [&q](const plataforma::PintarQuadro& pintar) { comQuadro(q, pintar); };
  ev.area = [&q](int largura, int altura) {
    q.alvoLargura = largura;
    q.alvoAltura = altura;
  };

  auto aberta = plataforma::JanelaSessao::abrir(titulo, larguraJanela, alturaJanela, std::move(ev));
  if (!aberta) {
    base::registrar("janela: " + aberta.error().mensagem());
    return 1;
  }
  auto& jan = **aberta;
  aplicarMarca(jan.nativa(), jan.escala());

  std::atomic<bool> parar = false;
  auto iniciada = base::iniciarThread([&] {
    return std::thread([&] {
      // The error itself is not shown: the title says the session is over, the picture stays.
      (void)receber(
          sessao, q, [&jan] { jan.pedirRepintura(); }, [&parar] { return !parar; });
      if (!parar) jan.definirTitulo(tituloDesconectado(titulo));
    });
  });
  if (!iniciada) {
    base::registrar("janela: " + iniciada.error().mensagem());
    return 1;
  }
  std::thread recepcao = std::move(*iniciada);

  jan.rodar();

  // The window is gone, and the releases of what was held in it are queued: they leave first,
  // unless the network has stopped taking anything.
  (void)fila.esvaziar(prazoSoltar);
  // Closing the session wakes the reader and fails a write stuck in the network, and the stop
  // makes a decode in progress give up within a strip of rows, so both threads end at once,
  // before the window object and the frame they touch go.
  parar = true;
  sessao.fechar();
  fila.parar();
  recepcao.join();
  return 0;
}

}  // namespace visualizador

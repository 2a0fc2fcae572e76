// Frames per second and MB/s that one agent streams at 1920x1080, over the relay and the direct
// path on loopback. Starts the real servidor and agente; prints figures, asserts nothing.
//   bench_ferramentas [segundos] [qps] [qualidade]
#include <cstdio>
#include <cstdlib>

#include "../testes/comum/processos.hpp"
#include "../testes/ferramentas/cliente.hpp"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  const int segundos = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string qps = argc > 2 ? argv[2] : "1000";  // as fast as the agent can draw and encode
  const std::string qualidade = argc > 3 ? argv[3] : "75";
  signal(SIGPIPE, SIG_IGN);

  testes::ServidorTeste servidor;
  testes::AgenteTeste agente(servidor.endereco(),
                             {"-largura", "1920", "-altura", "1080", "-qps", qps, "-qualidade", qualidade});
  std::printf("1920x1080, qps pedido %s, qualidade %s, %d s por caminho\n", qps.c_str(), qualidade.c_str(), segundos);
  for (bool direto : {false, true}) {
    testes::PedidoSessao p;
    p.servidor = servidor.endereco();
    p.id = agente.id();
    p.chave = seguranca::Chave(agente.senha(), agente.id());
    p.direto = direto;
    auto s = testes::abrirSessao(p);
    if (!s) {
      std::printf("%s: %s\n", direto ? "direto" : "pelo servidor", s.error().texto.c_str());
      continue;
    }
    // The first frames include the set-up; count from the second one.
    (*s)->c->definirPrazo(rede::Relogio::now() + 30s);
    (void)protocolo::Ler(*(*s)->c);
    auto inicio = std::chrono::steady_clock::now();
    auto fim = inicio + std::chrono::seconds(segundos);
    std::size_t quadros = 0, bytes = 0;
    while (std::chrono::steady_clock::now() < fim) {
      auto m = protocolo::Ler(*(*s)->c);
      if (!m) {
        std::printf("erro: %s\n", m.error().texto.c_str());
        break;
      }
      if (m->tipo != protocolo::TipoQuadro) continue;
      ++quadros;
      bytes += m->dados.size() + 5;
    }
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    std::printf("%-14s caminho %-13s %7.1f quadros/s %8.2f MB/s  (%zu quadros, %.0f KB por quadro)\n",
                direto ? "direto:" : "revezamento:", (*s)->caminho.c_str(), quadros / t, bytes / t / 1e6, quadros,
                quadros ? bytes / 1024.0 / quadros : 0.0);
    (*s)->c->fechar();
  }
  agente.parar();
  servidor.parar();
  return 0;
}

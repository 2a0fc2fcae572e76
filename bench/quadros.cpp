// Frame throughput: one thread writes frames with Escrever while another reads them with Ler,
// over the in-process socket pair, over TLS on loopback TCP, and over TLS inside that TLS
// (the relay path). Prints MB/s of payload.
#include <cstdio>
#include <future>
#include <thread>

#include "apoio/par_fluxos.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"

using namespace std::chrono_literals;

namespace {

struct Par {
  rede::FluxoPtr a, b;
};

Par parLocal() {
  auto [a, b] = testes::parDeFluxos();
  return {std::move(a), std::move(b)};
}

const rede::IdentidadeTLS& identidade() {
  static rede::IdentidadeTLS id = [] {
    auto r = rede::gerarIdentidade("bench");
    if (!r) {
      std::fprintf(stderr, "identidade: %s\n", r.error().texto.c_str());
      std::exit(1);
    }
    return *r;
  }();
  return id;
}

Par sobreTLS(Par baixo) {
  auto s = std::async(std::launch::async,
                      [b = std::move(baixo.b)]() mutable { return rede::servidorTLS(std::move(b), identidade()); });
  auto c = rede::clienteTLS(std::move(baixo.a), {});
  auto sr = s.get();
  if (!c || !sr) {
    std::fprintf(stderr, "tls: %s\n", (!c ? c.error() : sr.error()).texto.c_str());
    std::exit(1);
  }
  return {std::move(*c), std::move(*sr)};
}

Par parTCP() {
  auto o = rede::ouvir("127.0.0.1:0");
  if (!o) std::exit(1);
  auto aceito = std::async(std::launch::async, [&] { return (*o)->aceitar(); });
  auto c = rede::discar((*o)->endereco(), 10s);
  auto s = aceito.get();
  if (!c || !s) std::exit(1);
  return {std::move(*c), std::move(*s)};
}

double medir(Par p, std::size_t tamanho, std::size_t total) {
  base::Bytes dados(tamanho, 0x5a);
  std::size_t quadros = std::max<std::size_t>(1, total / tamanho);
  auto inicio = std::chrono::steady_clock::now();
  std::thread escritor([&] {
    for (std::size_t i = 0; i < quadros; ++i)
      if (!protocolo::Escrever(*p.a, protocolo::TipoQuadro, dados)) return;
  });
  std::size_t recebido = 0;
  for (std::size_t i = 0; i < quadros; ++i) {
    auto m = protocolo::Ler(*p.b);
    if (!m) {
      std::fprintf(stderr, "Ler: %s\n", m.error().texto.c_str());
      break;
    }
    recebido += m->dados.size();
  }
  escritor.join();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  return static_cast<double>(recebido) / 1e6 / s;
}

}  // namespace

int main() {
  struct Caminho {
    const char* nome;
    Par (*fazer)();
  };
  const Caminho caminhos[] = {
      {"parDeFluxos", parLocal},
      {"TLS sobre TCP loopback", [] { return sobreTLS(parTCP()); }},
      {"TLS dentro de TLS sobre TCP loopback", [] { return sobreTLS(sobreTLS(parTCP())); }},
  };
  const std::size_t tamanhos[] = {7, 4096, 64 * 1024, 1024 * 1024};
  for (const auto& c : caminhos) {
    for (std::size_t t : tamanhos) {
      // Small frames are bound by calls, not bytes: fewer of them keep the run short.
      std::size_t total = t < 4096 ? (std::size_t{4} << 20) : (std::size_t{512} << 20);
      double mbs = medir(c.fazer(), t, total);
      std::printf("quadros %-38s carga %8zu B: %9.1f MB/s (%.0f quadros/s)\n", c.nome, t, mbs, mbs * 1e6 / t);
      std::fflush(stdout);
    }
  }
}

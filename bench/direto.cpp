// Bulk transfer figures of the direct connection: Conn against TCP and against what one thread
// can push through a UDP socket in 1150-byte datagrams, on loopback; then Conn through the
// lossy relay. Prints MB/s (10^6 bytes) and the process's CPU seconds per run.
#include <sys/resource.h>

#include <cstdio>
#include <future>

#include "../testes/direto/apoio.hpp"
#include "rede/tcp.hpp"

namespace {

using namespace std::chrono_literals;

double cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Medida {
  double mbs = 0, cpu = 0;
  std::string erro;
};

void mostrar(const char* nome, const Medida& m) {
  if (!m.erro.empty())
    std::printf("%-34s erro: %s\n", nome, m.erro.c_str());
  else
    std::printf("%-34s %9.1f MB/s  %6.2f s CPU\n", nome, m.mbs, m.cpu);
  std::fflush(stdout);
}

// Writes `total` bytes into one stream and reads them from the other.
Medida transferir(rede::Fluxo& de, rede::Fluxo& para, std::size_t total) {
  Medida m;
  const double c0 = cpu();
  const auto t0 = std::chrono::steady_clock::now();
  auto escrita = std::async(std::launch::async, [&]() -> std::string {
    base::Bytes bloco(256 << 10, 0x33);
    for (std::size_t feito = 0; feito < total; feito += bloco.size())
      if (auto r = de.escrever(bloco); !r) return r.error().texto;
    return "";
  });
  std::vector<std::uint8_t> b(256 << 10);
  for (std::size_t feito = 0; feito < total;) {
    auto r = para.ler(b);
    if (!r) {
      m.erro = r.error().texto;
      break;
    }
    feito += *r;
  }
  if (auto e = escrita.get(); !e.empty() && m.erro.empty()) m.erro = e;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.mbs = double(total) / s / 1e6;
  m.cpu = cpu() - c0;
  return m;
}

// One thread sending 1150-byte datagrams as fast as it can, one system call each or `lote` to a
// call (which the socket may send as one segmented message); another counting what arrives.
Medida udpCru(std::chrono::seconds duracao, std::size_t lote) {
  auto rx = teste::socketLivre();
  auto tx = teste::socketLivre();
  direto::ampliar(*rx);
  direto::ampliar(*tx);
  const auto destino = teste::loopback(rx->portaLocal());
  std::atomic<bool> parar{false};
  std::atomic<std::uint64_t> recebido{0};
  std::thread leitor([&] {
    // The reader takes what is waiting in batches, so that the sending thread is the limit.
    std::vector<std::array<std::uint8_t, direto::tamanhoBuffer>> bufs(64);
    std::vector<rede::SocketUDP::Recebido> lote(bufs.size());
    for (std::size_t i = 0; i < lote.size(); ++i) lote[i].buffer = bufs[i];
    while (!parar) {
      rx->definirPrazoLeitura(rede::Relogio::now() + 50ms);
      if (auto n = rx->receberVarios(lote))
        for (std::size_t i = 0; i < *n; ++i) recebido += lote[i].tamanho;
    }
  });
  const double c0 = cpu();
  const auto t0 = std::chrono::steady_clock::now();
  base::Bytes d(direto::maxDados + direto::cabecalho + 4, 1);
  std::vector<base::Visao> varios(lote, base::Visao(d));
  std::uint64_t enviado = 0;
  while (std::chrono::steady_clock::now() - t0 < duracao)
    if (lote > 1) {
      if (auto n = tx->enviarVarios(varios, destino)) enviado += *n * d.size();
    } else {
      for (int i = 0; i < 64; ++i)
        if (auto n = tx->enviar(d, destino)) enviado += *n;
    }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto total = recebido.load();
  parar = true;
  leitor.join();
  Medida m;
  m.mbs = double(total) / s / 1e6;
  m.cpu = cpu() - c0;
  std::printf("    (enviados %.1f MB/s, entregues %.1f MB/s)\n", double(enviado) / s / 1e6, m.mbs);
  return m;
}

Medida conn(teste::CondicoesRede c, std::size_t total) {
  auto p = teste::ligar(c);
  auto m = transferir(*p.a, *p.b, total);
  auto e = p.a->estatisticas();
  std::printf("    (retransmissões %llu, janela final %.1f, srtt %.3f ms)\n", (unsigned long long)e.reenvios, e.janela,
              std::chrono::duration<double, std::milli>(e.srtt).count());
  return m;
}

Medida connDireta(std::size_t total) {
  auto sa = teste::socketLivre();
  auto sb = teste::socketLivre();
  auto pa = sa->portaLocal(), pb = sb->portaLocal();
  auto a = direto::novaConn(std::move(sa), teste::loopback(pb), teste::tokenTeste()).value();
  auto b = direto::novaConn(std::move(sb), teste::loopback(pa), teste::tokenTeste()).value();
  return transferir(*a, *b, total);
}

Medida tcp(std::size_t total) {
  auto o = rede::ouvir("127.0.0.1:0");
  if (!o) return {.erro = o.error().texto};
  auto aceito = std::async(std::launch::async, [&] { return (*o)->aceitar(); });
  auto c = rede::discar((*o)->endereco(), 5s);
  auto s = aceito.get();
  if (!c || !s) return {.erro = "tcp: conexão"};
  return transferir(**c, **s, total);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::size_t(std::atoi(argv[1])) : 256;
  const std::size_t total = mib << 20;
  // A second argument runs one measurement only (for a profiler): cru, direta, tcp or retransmissor.
  const std::string so = argc > 2 ? argv[2] : "";
  auto quer = [&](const char* nome) { return so.empty() || so == nome; };
  std::printf("transferência de %zu MiB num sentido, loopback\n", mib);
  if (quer("cru")) {
    mostrar("UDP cru, 1150 B/datagrama, 1 fio", udpCru(3s, 1));
    mostrar("UDP cru, idem, 64 por chamada", udpCru(3s, 64));
  }
  if (quer("direta")) mostrar("Conn direta", connDireta(total));
  if (quer("tcp")) mostrar("TCP", tcp(total));
  if (quer("retransmissor")) {
    mostrar("Conn pelo retransmissor, 0%", conn({}, total));
    mostrar("Conn pelo retransmissor, 1%", conn({.perda = 0.01, .semente = 1}, total / 4));
    mostrar("Conn pelo retransmissor, 5%", conn({.perda = 0.05, .semente = 5}, total / 4));
  }
  return 0;
}

// Bulk transfer figures of the direct connection: Conn against TCP and against what one thread
// can push through a UDP socket in 1150-byte datagrams, on loopback; then Conn through the
// lossy relay. Prints MB/s (10^6 bytes) and the process's CPU seconds per run, with CPU seconds
// per GB. The part `enlace` runs Conn and TCP between two network namespaces joined by an
// emulated link (bench/enlace.sh sets it up), each for a fixed time.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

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
  double mbs = 0, cpu = 0, bytes = 0;
  std::string erro;
};

void mostrar(const char* nome, const Medida& m) {
  if (!m.erro.empty())
    std::printf("%-34s erro: %s\n", nome, m.erro.c_str());
  else
    std::printf("%-34s %9.1f MB/s  %6.2f s CPU  %6.2f s CPU/GB\n", nome, m.mbs, m.cpu,
                m.bytes > 0 ? m.cpu / (m.bytes / 1e9) : 0.0);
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
  m.bytes = double(total);
  return m;
}

// Writes into one stream and reads from the other for `duracao`, however much that moves: a
// lossy link may carry little in that time.
Medida transferirPor(rede::Fluxo& de, rede::Fluxo& para, std::chrono::seconds duracao) {
  Medida m;
  const double c0 = cpu();
  const auto t0 = std::chrono::steady_clock::now();
  const auto fim = rede::Relogio::now() + duracao;
  de.definirPrazoEscrita(fim);
  para.definirPrazoLeitura(fim);
  auto escrita = std::async(std::launch::async, [&] {
    base::Bytes bloco(256 << 10, 0x33);
    while (de.escrever(bloco)) {
    }
  });
  std::vector<std::uint8_t> b(256 << 10);
  std::size_t lido = 0;
  for (;;) {
    auto r = para.ler(b);
    if (!r) {
      if (!r.error().e(base::TipoErro::Prazo)) m.erro = r.error().texto;
      break;
    }
    lido += *r;
  }
  escrita.get();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.mbs = double(lido) / s / 1e6;
  m.cpu = cpu() - c0;
  m.bytes = double(lido);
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
  m.bytes = double(total);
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

Medida connDireta(std::size_t total, bool simples) {
  auto p = teste::ligarDireto(simples);
  return transferir(*p.a, *p.b, total);
}

// Runs `f` with this thread in the network namespace `ns` (a name `ip netns` knows), so that the
// sockets it opens live there, then brings the thread back.
template <class F>
bool emRede(const std::string& ns, F f) {
  const int volta = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int la = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  const bool ok = volta >= 0 && la >= 0 && ::setns(la, CLONE_NEWNET) == 0;
  if (ok) {
    f();
    (void)::setns(volta, CLONE_NEWNET);
  }
  if (la >= 0) ::close(la);
  if (volta >= 0) ::close(volta);
  return ok;
}

struct Enlace {
  std::string nsA, ipA, nsB, ipB;
};

Medida connEnlace(const Enlace& e, std::chrono::seconds duracao) {
  std::unique_ptr<rede::SocketUDP> sa, sb;
  auto abrir = [](const std::string& ip, std::unique_ptr<rede::SocketUDP>& s) {
    if (auto l = rede::EnderecoUDP::numerico(ip + ":0"))
      if (auto r = rede::SocketUDP::abrirEm(*l)) s = std::move(*r);
  };
  if (!emRede(e.nsA, [&] { abrir(e.ipA, sa); }) || !emRede(e.nsB, [&] { abrir(e.ipB, sb); }) || !sa || !sb)
    return {.erro = "conn: sockets nas redes " + e.nsA + " e " + e.nsB};
  auto paraB = rede::EnderecoUDP::numerico(e.ipB + ":" + std::to_string(sb->portaLocal())).value();
  auto paraA = rede::EnderecoUDP::numerico(e.ipA + ":" + std::to_string(sa->portaLocal())).value();
  auto a = direto::novaConn(std::move(sa), paraB, teste::tokenTeste()).value();
  auto b = direto::novaConn(std::move(sb), paraA, teste::tokenTeste()).value();
  auto m = transferirPor(*a, *b, duracao);
  auto est = a->estatisticas();
  std::printf("    (retransmissões %llu, janela final %.1f, srtt %.3f ms)\n", (unsigned long long)est.reenvios,
              est.janela, std::chrono::duration<double, std::milli>(est.srtt).count());
  return m;
}

// TCP with the namespaces' own congestion control (enlace.sh sets CUBIC).
Medida tcpEnlace(const Enlace& e, std::chrono::seconds duracao) {
  std::unique_ptr<rede::Ouvinte> o;
  emRede(e.nsB, [&] {
    if (auto r = rede::ouvir(e.ipB + ":0")) o = std::move(*r);
  });
  if (!o) return {.erro = "tcp: ouvir em " + e.nsB};
  auto aceito = std::async(std::launch::async, [&] { return o->aceitar(); });
  base::Resultado<rede::FluxoPtr> c = base::falha("tcp: rede " + e.nsA);
  emRede(e.nsA, [&] { c = rede::discar(o->endereco(), 5s); });
  auto s = aceito.get();
  if (!c || !s) return {.erro = "tcp: conexão"};
  return transferirPor(**c, **s, duracao);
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
  // A second argument runs one measurement only (for a profiler): cru, direta, simples, tcp or
  // retransmissor; or `enlace` (the first argument is then seconds per run).
  const std::string so = argc > 2 ? argv[2] : "";
  auto quer = [&](const char* nome) { return so.empty() || so == nome; };
  if (so == "enlace") {
    if (argc < 7) {
      std::fprintf(stderr, "uso: %s SEGUNDOS enlace NS_A IP_A NS_B IP_B\n", argv[0]);
      return 2;
    }
    const Enlace e{argv[3], argv[4], argv[5], argv[6]};
    const auto duracao = std::chrono::seconds(mib);
    mostrar("Conn pelo enlace", connEnlace(e, duracao));
    mostrar("TCP pelo enlace", tcpEnlace(e, duracao));
    return 0;
  }
  std::printf("transferência de %zu MiB num sentido, loopback\n", mib);
  if (quer("cru")) {
    mostrar("UDP cru, 1150 B/datagrama, 1 fio", udpCru(3s, 1));
    mostrar("UDP cru, idem, 64 por chamada", udpCru(3s, 64));
  }
  if (quer("direta")) mostrar("Conn direta", connDireta(total, false));
  if (quer("simples")) mostrar("Conn direta, chamadas simples", connDireta(total, true));
  if (quer("tcp")) mostrar("TCP", tcp(total));
  if (quer("retransmissor")) {
    mostrar("Conn pelo retransmissor, 0%", conn({}, total));
    mostrar("Conn pelo retransmissor, 1%", conn({.perda = 0.01, .semente = 1}, total / 4));
    mostrar("Conn pelo retransmissor, 5%", conn({.perda = 0.05, .semente = 5}, total / 4));
  }
  return 0;
}

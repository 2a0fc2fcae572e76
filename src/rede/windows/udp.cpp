// UDP sockets on Windows: one datagram per system call, a receiver that waits on the socket's
// event and on one that fechar() sets, interfaces from GetAdaptersAddresses.
// clang-format off
#include "rede/socket.hpp"
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/errno.hpp"
#include "rede/udp.hpp"

namespace rede {

using interno::destinoNaFamilia;
using interno::Evento;
using interno::SocketDono;

// The socket is closed only once no call is inside it, so that a receiver never waits on a
// handle the system has already handed to another object.
struct SocketUDP::Estado {
  SocketDono s;
  WSAEVENT evSocket = WSA_INVALID_EVENT;  // FD_READ, manual reset
  Evento acordar{true};                   // set by fechar() and left set
  int familia = AF_INET6;
  std::atomic<bool> fechado{false};
  std::atomic<Instante::rep> prazo{0};  // read deadline, ticks of the steady clock; 0: none
  mutable std::shared_mutex uso;        // shared by calls in flight, exclusive to close

  Estado() = default;
  Estado(const Estado&) = delete;
  Estado& operator=(const Estado&) = delete;
  ~Estado() {
    if (evSocket != WSA_INVALID_EVENT) ::WSACloseEvent(evSocket);
  }
};

namespace {

SOCKET novoSocket(int familia) {
  return ::WSASocketW(familia, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

// What every socket gets once bound: no reset reported from an earlier send's ICMP error (the
// next receive would fail with it), and readiness through an event, which also makes it
// non-blocking.
base::Vazio preparar(SOCKET s, WSAEVENT& evSocket, const Evento& acordar, const std::string& onde) {
  BOOL nao = FALSE;
  DWORD devolvidos = 0;
  ::WSAIoctl(s, SIO_UDP_CONNRESET, &nao, sizeof nao, nullptr, 0, &devolvidos, nullptr, nullptr);
  evSocket = ::WSACreateEvent();
  if (evSocket == WSA_INVALID_EVENT || !acordar.valido())
    return base::falha("listen udp " + onde + ": event: " + base::textoErrno(int(::GetLastError())));
  if (::WSAEventSelect(s, evSocket, FD_READ) != 0)
    return base::falha("listen udp " + onde + ": " + base::textoErrno(::WSAGetLastError()));
  return {};
}

}  // namespace

base::Resultado<std::unique_ptr<SocketUDP>> SocketUDP::abrir(std::uint16_t porta) {
  interno::iniciarSockets();
  auto e = std::make_unique<Estado>();
  std::string onde;
  e->s = SocketDono(novoSocket(AF_INET6));
  if (e->s.valido()) {
    onde = "[::]:" + std::to_string(porta);
    DWORD nao = 0;
    ::setsockopt(e->s.get(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&nao), sizeof nao);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(porta);
    if (::bind(e->s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      return base::falha("listen udp " + onde + ": bind: " + base::textoErrno(::WSAGetLastError()));
  } else {
    // No IPv6 on this host: an IPv4 socket does the same job for IPv4 peers.
    e->familia = AF_INET;
    onde = "0.0.0.0:" + std::to_string(porta);
    e->s = SocketDono(novoSocket(AF_INET));
    if (!e->s.valido()) return base::falha("listen udp: socket: " + base::textoErrno(::WSAGetLastError()));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(porta);
    if (::bind(e->s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      return base::falha("listen udp " + onde + ": bind: " + base::textoErrno(::WSAGetLastError()));
  }
  if (auto p = preparar(e->s.get(), e->evSocket, e->acordar, onde); !p) return base::falha(p.error());
  std::unique_ptr<SocketUDP> s(new SocketUDP());
  s->e_ = std::move(e);
  return s;
}

base::Resultado<std::unique_ptr<SocketUDP>> SocketUDP::abrirEm(const EnderecoUDP& local) {
  if (local.vazio()) return base::falha("listen udp: no address");
  interno::iniciarSockets();
  auto e = std::make_unique<Estado>();
  e->familia = local.sa()->sa_family;
  e->s = SocketDono(novoSocket(e->familia));
  if (!e->s.valido())
    return base::falha("listen udp " + local.texto() + ": socket: " + base::textoErrno(::WSAGetLastError()));
  if (::bind(e->s.get(), local.sa(), int(local.tamanho())) != 0)
    return base::falha("listen udp " + local.texto() + ": bind: " + base::textoErrno(::WSAGetLastError()));
  if (auto p = preparar(e->s.get(), e->evSocket, e->acordar, local.texto()); !p) return base::falha(p.error());
  std::unique_ptr<SocketUDP> s(new SocketUDP());
  s->e_ = std::move(e);
  return s;
}

SocketUDP::~SocketUDP() {
  if (e_) fechar();
}

base::Resultado<std::size_t> SocketUDP::enviarVarios(std::span<const base::Visao> datagramas, const EnderecoUDP& para) {
  if (para.vazio()) return base::falha("write udp: missing address");
  std::shared_lock uso(e_->uso);
  if (!e_->s.valido()) return base::falha(base::Erro::fechado());
  sockaddr_storage destino{};
  int n = 0;
  if (!destinoNaFamilia(e_->familia, para, destino, n))
    return base::falha("write udp " + para.texto() + ": address family not supported");
  std::size_t feitos = 0;
  while (feitos < datagramas.size()) {
    const auto d = datagramas[feitos];
    int r = ::sendto(e_->s.get(), reinterpret_cast<const char*>(d.data()), int(d.size()), 0,
                     reinterpret_cast<const sockaddr*>(&destino), n);
    if (r >= 0) {
      ++feitos;
      continue;
    }
    const int erro = ::WSAGetLastError();
    if (erro == WSAEINTR) continue;
    if (erro == WSAEWOULDBLOCK) {
      // The socket is non-blocking for the receiver's sake; a full send buffer drains in moments,
      // as a blocking send on Linux would wait for it.
      if (e_->fechado.load()) return base::falha(base::Erro::fechado());
      fd_set escrita;
      FD_ZERO(&escrita);
      FD_SET(e_->s.get(), &escrita);
      timeval espera{0, 50'000};
      ::select(0, nullptr, &escrita, nullptr, &espera);
      continue;
    }
    return base::falha("write udp " + para.texto() + ": " + base::textoErrno(erro));
  }
  return feitos;
}

base::Resultado<std::size_t> SocketUDP::receberVarios(std::span<Recebido> lote) {
  if (lote.empty()) return std::size_t(0);
  if (e_->fechado.load()) return base::falha(base::Erro::fechado());
  std::shared_lock uso(e_->uso);
  if (!e_->s.valido()) return base::falha(base::Erro::fechado());
  // One datagram into one slot; false when none is waiting.
  auto lerUm = [&](Recebido& r) -> base::Resultado<bool> {
    for (;;) {
      sockaddr_storage origem{};
      int tam = sizeof origem;
      const int cabe = int(std::min<std::size_t>(r.buffer.size(), 1 << 30));
      int n = ::recvfrom(e_->s.get(), reinterpret_cast<char*>(r.buffer.data()), cabe, 0,
                         reinterpret_cast<sockaddr*>(&origem), &tam);
      int erro = n >= 0 ? 0 : ::WSAGetLastError();
      // A datagram longer than the buffer arrives cut to the buffer, as a datagram read does.
      if (n >= 0 || erro == WSAEMSGSIZE) {
        r.tamanho = n >= 0 ? std::size_t(n) : r.buffer.size();
        r.segmento = r.tamanho;
        r.de = EnderecoUDP(reinterpret_cast<sockaddr*>(&origem), std::size_t(tam));
        return true;
      }
      if (erro == WSAEWOULDBLOCK) return false;
      // An unconnected socket can still surface an ICMP error from an earlier send; that is not
      // a failure of this socket.
      if (erro == WSAEINTR || erro == WSAECONNRESET || erro == WSAENETRESET || erro == WSAEHOSTUNREACH ||
          erro == WSAENETUNREACH)
        continue;
      return base::falha("read udp: " + base::textoErrno(erro));
    }
  };
  for (;;) {
    if (e_->fechado.load()) return base::falha(base::Erro::fechado());
    auto prazo = e_->prazo.load();
    Instante::duration falta{};
    if (prazo != 0) {
      falta = Instante(Instante::duration(prazo)) - Relogio::now();
      if (falta <= Instante::duration::zero()) return base::falha(base::Erro::prazo());
    }
    auto primeiro = lerUm(lote[0]);
    if (!primeiro) return base::falha(primeiro.error());
    if (*primeiro) {
      // Those already waiting fill the other slots, one call each.
      std::size_t lidos = 1;
      while (lidos < lote.size()) {
        auto mais = lerUm(lote[lidos]);
        if (!mais || !*mais) break;
        ++lidos;
      }
      return lidos;
    }
    const int ms = prazo == 0 ? -1 : interno::msAte(Instante(Instante::duration(prazo)));
    HANDLE h[2] = {e_->acordar.get(), e_->evSocket};
    DWORD r = ::WaitForMultipleObjects(2, h, FALSE, ms < 0 ? INFINITE : DWORD(ms));
    if (r == WAIT_OBJECT_0) return base::falha(base::Erro::fechado());
    if (r == WAIT_OBJECT_0 + 1) {
      // Collecting the record resets the event; the next recvfrom re-arms it.
      WSANETWORKEVENTS ocorridos{};
      ::WSAEnumNetworkEvents(e_->s.get(), e_->evSocket, &ocorridos);
    } else if (r == WAIT_FAILED) {
      return base::falha("read udp: wait: " + base::textoErrno(int(::GetLastError())));
    }
  }
}

// Winsock neither segments nor groups here: every datagram has a call and a slot of its own.
bool SocketUDP::agrupar() { return false; }
void SocketUDP::chamadasSimples() {}

void SocketUDP::definirPrazoLeitura(Instante t) {
  e_->prazo.store(t == semPrazo ? 0 : std::max<Instante::rep>(t.time_since_epoch().count(), 1));
}

void SocketUDP::fechar() {
  if (e_->fechado.exchange(true)) return;
  e_->acordar.sinalizar();
  std::unique_lock uso(e_->uso);
  e_->s.fechar();
}

EnderecoUDP SocketUDP::local() const {
  std::shared_lock uso(e_->uso);
  if (!e_->s.valido()) return {};
  sockaddr_storage ss{};
  int n = sizeof ss;
  if (::getsockname(e_->s.get(), reinterpret_cast<sockaddr*>(&ss), &n) != 0) return {};
  return EnderecoUDP(reinterpret_cast<sockaddr*>(&ss), std::size_t(n));
}

void SocketUDP::ampliar(int bytes) {
  std::shared_lock uso(e_->uso);
  if (!e_->s.valido()) return;
  ::setsockopt(e_->s.get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
  ::setsockopt(e_->s.get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

base::Resultado<std::vector<EnderecoInterface>> enderecosDasInterfaces() {
  constexpr ULONG opcoes = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // The list's size is known only by asking; interfaces may come between two calls, hence a few
  // tries.
  ULONG tamanho = 16 * 1024;
  std::vector<std::uint64_t> memoria;  // 8-byte aligned, as the structures want
  ULONG r = ERROR_BUFFER_OVERFLOW;
  for (int tentativa = 0; tentativa < 4 && r == ERROR_BUFFER_OVERFLOW; ++tentativa) {
    memoria.assign(tamanho / sizeof(std::uint64_t) + 1, 0);
    r = ::GetAdaptersAddresses(AF_UNSPEC, opcoes, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(memoria.data()),
                               &tamanho);
  }
  if (r == ERROR_NO_DATA) return std::vector<EnderecoInterface>{};
  if (r != NO_ERROR) return base::falha("route ip+net: " + base::textoErrno(int(r)));
  std::vector<EnderecoInterface> saida;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(memoria.data()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp) continue;
    const std::string nome = interno::utf8(a->FriendlyName);
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (sa == nullptr || (sa->sa_family != AF_INET && sa->sa_family != AF_INET6)) continue;
      EnderecoInterface e;
      e.nome = nome;
      e.ipv6 = sa->sa_family == AF_INET6;
      e.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
      // Every unicast address on Windows comes with its on-link prefix.
      e.comMascara = true;
      char buf[INET6_ADDRSTRLEN] = {};
      if (e.ipv6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
      else
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
      e.ip = buf;
      saida.push_back(std::move(e));
    }
  }
  return saida;
}

}  // namespace rede

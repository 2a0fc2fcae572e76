// UDP sockets on POSIX: batches with recvmmsg/sendmmsg, runs of datagrams segmented on the way
// out and grouped on the way in where the kernel can, ppoll with an eventfd that wakes a blocked
// receiver, interfaces from getifaddrs.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "base/descritor.hpp"
#include "base/errno.hpp"
#include "rede/socket.hpp"
#include "rede/udp.hpp"

namespace rede {

using interno::destinoNaFamilia;

// The descriptor is closed only once no call is inside it, so that a receiver blocked in poll()
// never wakes on a number the system has already handed to another file.
struct SocketUDP::Estado {
  base::Descritor fd;
  base::Descritor acordar;  // eventfd, made readable by fechar() and never drained
  int familia = AF_INET6;
  std::atomic<bool> fechado{false};
  std::atomic<Instante::rep> prazo{0};  // read deadline, ticks of the steady clock; 0: none
  std::atomic<bool> segmentar{false};   // runs of datagrams go as one segmented message
  std::atomic<bool> agrupado{false};    // the kernel may hand a run of datagrams in one message
  std::atomic<bool> simples{false};     // chamadasSimples(): neither, whatever the kernel can
  mutable std::shared_mutex uso;        // shared by calls in flight, exclusive to close
};

namespace {

// Whether the kernel segments runs of datagrams (UDP_SEGMENT): asked once per socket.
bool segmenta(int fd) {
  int v = 0;
  socklen_t n = sizeof v;
  return ::getsockopt(fd, SOL_UDP, UDP_SEGMENT, &v, &n) == 0;
}

}  // namespace

base::Resultado<std::unique_ptr<SocketUDP>> SocketUDP::abrir(std::uint16_t porta) {
  auto e = std::make_unique<Estado>();
  e->fd = base::Descritor(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (e->fd.valido()) {
    int nao = 0;
    ::setsockopt(e->fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &nao, sizeof nao);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(porta);
    if (::bind(e->fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      const int erro = errno;
      return base::falha("listen udp [::]:" + std::to_string(porta) + ": bind: " + base::textoErrno(erro));
    }
  } else {
    // No IPv6 on this host: an IPv4 socket does the same job for IPv4 peers.
    e->familia = AF_INET;
    e->fd = base::Descritor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!e->fd.valido()) return base::falha("listen udp: socket: " + base::textoErrno(errno));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(porta);
    if (::bind(e->fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      const int erro = errno;
      return base::falha("listen udp 0.0.0.0:" + std::to_string(porta) + ": bind: " + base::textoErrno(erro));
    }
  }
  e->acordar = base::Descritor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!e->acordar.valido()) return base::falha("listen udp: eventfd: " + base::textoErrno(errno));
  e->segmentar = segmenta(e->fd.get());
  std::unique_ptr<SocketUDP> s(new SocketUDP());
  s->e_ = std::move(e);
  return s;
}

base::Resultado<std::unique_ptr<SocketUDP>> SocketUDP::abrirEm(const EnderecoUDP& local) {
  if (local.vazio()) return base::falha("listen udp: no address");
  auto e = std::make_unique<Estado>();
  e->familia = local.sa()->sa_family;
  e->fd = base::Descritor(::socket(e->familia, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!e->fd.valido()) return base::falha("listen udp " + local.texto() + ": socket: " + base::textoErrno(errno));
  if (::bind(e->fd.get(), local.sa(), local.tamanho()) != 0) {
    const int erro = errno;
    return base::falha("listen udp " + local.texto() + ": bind: " + base::textoErrno(erro));
  }
  e->acordar = base::Descritor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!e->acordar.valido()) return base::falha("listen udp: eventfd: " + base::textoErrno(errno));
  e->segmentar = segmenta(e->fd.get());
  std::unique_ptr<SocketUDP> s(new SocketUDP());
  s->e_ = std::move(e);
  return s;
}

SocketUDP::~SocketUDP() {
  if (e_) fechar();
}

namespace {

constexpr std::size_t maxPorChamada = 64;          // messages per sendmmsg/recvmmsg
constexpr std::size_t maxDatagramasEnvio = 1024;   // datagrams per sendmmsg, in those messages
constexpr std::size_t maxSegmentos = 64;           // datagrams one segmented message may carry
constexpr std::size_t maxCargaSegmentada = 65000;  // and their bytes, under a datagram's 64 KiB

}  // namespace

base::Resultado<std::size_t> SocketUDP::enviarVarios(std::span<const base::Visao> datagramas, const EnderecoUDP& para) {
  if (para.vazio()) return base::falha("write udp: missing address");
  std::shared_lock uso(e_->uso);
  if (!e_->fd.valido()) return base::falha(base::Erro::fechado());
  sockaddr_storage destino{};
  socklen_t n = 0;
  if (!destinoNaFamilia(e_->familia, para, destino, n))
    return base::falha("write udp " + para.texto() + ": address family not supported");
  struct Controle {
    alignas(cmsghdr) char b[CMSG_SPACE(sizeof(std::uint16_t))];
  };
  std::array<iovec, maxDatagramasEnvio> iov;
  std::array<mmsghdr, maxPorChamada> msgs;
  std::array<Controle, maxPorChamada> controle;
  std::array<std::size_t, maxPorChamada> porMensagem;
  std::size_t feitos = 0;
  while (feitos < datagramas.size()) {
    const std::size_t k = std::min(maxDatagramasEnvio, datagramas.size() - feitos);
    const bool segmentar = e_->segmentar.load();
    std::size_t nm = 0;
    for (std::size_t i = 0; i < k && nm < maxPorChamada;) {
      // A run of datagrams of one length (the last may be shorter) leaves as one message that
      // the system cuts back into them; each still travels as a datagram of its own.
      const std::size_t tamanho = datagramas[feitos + i].size();
      std::size_t j = i + 1, total = tamanho;
      while (segmentar && tamanho > 0 && j < k && j - i < maxSegmentos) {
        const std::size_t t = datagramas[feitos + j].size();
        if (t == 0 || t > tamanho || total + t > maxCargaSegmentada) break;
        total += t;
        ++j;
        if (t < tamanho) break;
      }
      for (std::size_t x = i; x < j; ++x) {
        const auto d = datagramas[feitos + x];
        iov[x] = {const_cast<std::uint8_t*>(d.data()), d.size()};
      }
      auto& m = msgs[nm];
      m = {};
      m.msg_hdr.msg_name = &destino;
      m.msg_hdr.msg_namelen = n;
      m.msg_hdr.msg_iov = &iov[i];
      m.msg_hdr.msg_iovlen = j - i;
      if (j - i > 1) {
        m.msg_hdr.msg_control = controle[nm].b;
        m.msg_hdr.msg_controllen = sizeof controle[nm].b;
        cmsghdr* c = CMSG_FIRSTHDR(&m.msg_hdr);
        c->cmsg_level = SOL_UDP;
        c->cmsg_type = UDP_SEGMENT;
        c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
        const auto segmento = static_cast<std::uint16_t>(tamanho);
        std::memcpy(CMSG_DATA(c), &segmento, sizeof segmento);
      }
      porMensagem[nm++] = j - i;
      i = j;
    }
    int r = ::sendmmsg(e_->fd.get(), msgs.data(), unsigned(nm), MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      // A system or a route that cannot segment refuses the message: from then on every
      // datagram goes on its own.
      if (porMensagem[0] > 1 && (errno == EIO || errno == EINVAL || errno == ENOPROTOOPT || errno == EOPNOTSUPP)) {
        e_->segmentar = false;
        continue;
      }
      return base::falha("write udp " + para.texto() + ": " + base::textoErrno(errno));
    }
    for (int m = 0; m < r; ++m) feitos += porMensagem[std::size_t(m)];
  }
  return feitos;
}

base::Resultado<std::size_t> SocketUDP::receberVarios(std::span<Recebido> lote) {
  if (lote.empty()) return std::size_t(0);
  if (e_->fechado.load()) return base::falha(base::Erro::fechado());
  std::shared_lock uso(e_->uso);
  if (!e_->fd.valido()) return base::falha(base::Erro::fechado());
  const std::size_t k = std::min(maxPorChamada, lote.size());
  const bool agrupado = e_->agrupado.load();
  struct Controle {
    alignas(cmsghdr) char b[CMSG_SPACE(sizeof(int))];
  };
  // Filled in below, only as many as are used: a call fills few of them once the kernel groups.
  std::array<iovec, maxPorChamada> iov;
  std::array<sockaddr_storage, maxPorChamada> origem;
  std::array<mmsghdr, maxPorChamada> msgs;
  std::array<Controle, maxPorChamada> controle;
  for (;;) {
    if (e_->fechado.load()) return base::falha(base::Erro::fechado());
    auto prazo = e_->prazo.load();
    Instante::duration falta{};
    if (prazo != 0) {
      falta = Instante(Instante::duration(prazo)) - Relogio::now();
      if (falta <= Instante::duration::zero()) return base::falha(base::Erro::prazo());
    }
    for (std::size_t i = 0; i < k; ++i) {
      iov[i] = {lote[i].buffer.data(), lote[i].buffer.size()};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_name = &origem[i];
      msgs[i].msg_hdr.msg_namelen = sizeof origem[i];
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
      if (agrupado) {
        msgs[i].msg_hdr.msg_control = controle[i].b;
        msgs[i].msg_hdr.msg_controllen = sizeof controle[i].b;
      }
    }
    // Try the socket first: under load datagrams are usually waiting, and poll() would cost
    // a second system call for each read.
    int lidos = ::recvmmsg(e_->fd.get(), msgs.data(), unsigned(k), MSG_DONTWAIT, nullptr);
    if (lidos > 0) {
      for (int i = 0; i < lidos; ++i) {
        auto& r = lote[std::size_t(i)];
        // A datagram longer than the buffer arrives cut to the buffer, as a datagram read does.
        r.tamanho = std::min<std::size_t>(msgs[std::size_t(i)].msg_len, r.buffer.size());
        r.segmento = r.tamanho;
        // A grouped run says the length of its datagrams; the last of them may be shorter.
        if (agrupado)
          for (cmsghdr* c = CMSG_FIRSTHDR(&msgs[std::size_t(i)].msg_hdr); c;
               c = CMSG_NXTHDR(&msgs[std::size_t(i)].msg_hdr, c))
            if (c->cmsg_level == SOL_UDP && c->cmsg_type == UDP_GRO) {
              int segmento = 0;
              std::memcpy(&segmento, CMSG_DATA(c), sizeof segmento);
              if (segmento > 0 && std::size_t(segmento) < r.tamanho) r.segmento = std::size_t(segmento);
            }
        r.de =
            EnderecoUDP(reinterpret_cast<sockaddr*>(&origem[std::size_t(i)]), msgs[std::size_t(i)].msg_hdr.msg_namelen);
      }
      return std::size_t(lidos);
    }
    // An unconnected socket can still surface an ICMP error from an earlier send; that is not a
    // failure of this socket.
    if (lidos == 0) errno = EAGAIN;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNREFUSED && errno != EHOSTUNREACH &&
        errno != ENETUNREACH)
      return base::falha("read udp: " + base::textoErrno(errno));
    timespec espera{};
    timespec* tempo = nullptr;
    if (prazo != 0) {
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(falta).count();
      espera.tv_sec = ns / 1'000'000'000;
      espera.tv_nsec = ns % 1'000'000'000;
      tempo = &espera;
    }
    pollfd pf[2] = {{e_->fd.get(), POLLIN, 0}, {e_->acordar.get(), POLLIN, 0}};
    int r = ::ppoll(pf, 2, tempo, nullptr);
    if (r < 0 && errno != EINTR) return base::falha("read udp: poll: " + base::textoErrno(errno));
    if (r > 0 && pf[1].revents != 0) return base::falha(base::Erro::fechado());
  }
}

bool SocketUDP::agrupar() {
  std::shared_lock uso(e_->uso);
  if (!e_->fd.valido()) return false;
  if (e_->agrupado.load()) return true;
  if (e_->simples.load()) return false;
  int sim = 1;
  // Kernels without UDP_GRO refuse the option (ENOPROTOOPT): each datagram keeps a slot.
  if (::setsockopt(e_->fd.get(), SOL_UDP, UDP_GRO, &sim, sizeof sim) != 0) return false;
  e_->agrupado = true;
  return true;
}

void SocketUDP::chamadasSimples() {
  std::shared_lock uso(e_->uso);
  e_->simples = true;
  e_->segmentar = false;
  if (!e_->agrupado.exchange(false) || !e_->fd.valido()) return;
  int nao = 0;
  ::setsockopt(e_->fd.get(), SOL_UDP, UDP_GRO, &nao, sizeof nao);
}

void SocketUDP::definirPrazoLeitura(Instante t) {
  e_->prazo.store(t == semPrazo ? 0 : std::max<Instante::rep>(t.time_since_epoch().count(), 1));
}

void SocketUDP::fechar() {
  if (e_->fechado.exchange(true)) return;
  std::uint64_t um = 1;
  [[maybe_unused]] auto r = ::write(e_->acordar.get(), &um, sizeof um);
  std::unique_lock uso(e_->uso);
  e_->fd.fechar();
}

EnderecoUDP SocketUDP::local() const {
  std::shared_lock uso(e_->uso);
  if (!e_->fd.valido()) return {};
  sockaddr_storage ss{};
  socklen_t n = sizeof ss;
  if (::getsockname(e_->fd.get(), reinterpret_cast<sockaddr*>(&ss), &n) != 0) return {};
  return EnderecoUDP(reinterpret_cast<sockaddr*>(&ss), n);
}

void SocketUDP::ampliar(int bytes) {
  std::shared_lock uso(e_->uso);
  if (!e_->fd.valido()) return;
  ::setsockopt(e_->fd.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  ::setsockopt(e_->fd.get(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

base::Resultado<std::vector<EnderecoInterface>> enderecosDasInterfaces() {
  ifaddrs* lista = nullptr;
  if (::getifaddrs(&lista) != 0) return base::falha("route ip+net: " + base::textoErrno(errno));
  // getifaddrs lists every interface's link entry first and then the addresses by family;
  // regroup them by interface, in the order the interfaces first appear.
  std::vector<std::string> ordem;
  std::vector<std::vector<EnderecoInterface>> porInterface;
  auto indice = [&](const std::string& nome) {
    for (std::size_t i = 0; i < ordem.size(); ++i)
      if (ordem[i] == nome) return i;
    ordem.push_back(nome);
    porInterface.emplace_back();
    return ordem.size() - 1;
  };
  for (auto* a = lista; a; a = a->ifa_next) {
    if (a->ifa_name == nullptr) continue;
    auto i = indice(a->ifa_name);
    if (!(a->ifa_flags & IFF_UP) || a->ifa_addr == nullptr) continue;
    int fam = a->ifa_addr->sa_family;
    if (fam != AF_INET && fam != AF_INET6) continue;
    EnderecoInterface e;
    e.nome = a->ifa_name;
    e.ipv6 = fam == AF_INET6;
    e.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    e.comMascara = a->ifa_netmask != nullptr;
    char buf[INET6_ADDRSTRLEN] = {};
    if (fam == AF_INET)
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    else
      ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, buf, sizeof buf);
    e.ip = buf;
    porInterface[i].push_back(std::move(e));
  }
  ::freeifaddrs(lista);
  std::vector<EnderecoInterface> saida;
  for (auto& v : porInterface)
    for (auto& e : v) saida.push_back(std::move(e));
  return saida;
}

}  // namespace rede

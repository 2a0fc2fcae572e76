// TCP's Windows side: non-blocking connect bounded by select, keepalive and the retransmission
// limit, and a listener whose waits an event ends on close.
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "base/errno.hpp"
#include "rede/socket.hpp"
#include "rede/tcp.hpp"

// The per-socket keepalive options of Windows 10 (1709 and later), which MinGW's headers lack.
#ifndef TCP_KEEPIDLE
#define TCP_KEEPIDLE 3
#endif
#ifndef TCP_MAXRT
#define TCP_MAXRT 5
#endif
#ifndef TCP_KEEPCNT
#define TCP_KEEPCNT 16
#endif
#ifndef TCP_KEEPINTVL
#define TCP_KEEPINTVL 17
#endif

namespace rede::interno {

namespace {

void definir(SOCKET s, int nivel, int opcao, int valor) {
  ::setsockopt(s, nivel, opcao, reinterpret_cast<const char*>(&valor), sizeof valor);
}

// Refusals are ignored, as on Linux: the connection still works, only a dead peer is noticed
// later. SIO_KEEPALIVE_VALS sets the idle time and the interval on every Windows; the probe
// count and the limit on unacknowledged data (TCP_MAXRT, whole seconds) where the system has them.
void vigiar(SOCKET s, const VigiaTCP& v) {
  tcp_keepalive k{};
  k.onoff = 1;
  k.keepalivetime = ULONG(std::chrono::milliseconds(v.ocioso).count());
  k.keepaliveinterval = ULONG(std::chrono::milliseconds(v.intervalo).count());
  DWORD devolvidos = 0;
  if (::WSAIoctl(s, SIO_KEEPALIVE_VALS, &k, sizeof k, nullptr, 0, &devolvidos, nullptr, nullptr) != 0) {
    definir(s, SOL_SOCKET, SO_KEEPALIVE, 1);
    definir(s, IPPROTO_TCP, TCP_KEEPIDLE, int(v.ocioso.count()));
    definir(s, IPPROTO_TCP, TCP_KEEPINTVL, int(v.intervalo.count()));
  }
  definir(s, IPPROTO_TCP, TCP_KEEPCNT, v.sondas);
  const auto segundos = std::chrono::ceil<std::chrono::seconds>(v.limiteEnvio).count();
  definir(s, IPPROTO_TCP, TCP_MAXRT, int(segundos > 0 ? segundos : 1));
}

void prepararConexao(SOCKET s, const VigiaTCP& vigia) {
  definir(s, IPPROTO_TCP, TCP_NODELAY, 1);
  vigiar(s, vigia);
}

class OuvinteTCP final : public Ouvinte {
 public:
  OuvinteTCP(SocketDono s, std::string endereco, std::uint16_t porta)
      : s_(std::move(s)), endereco_(std::move(endereco)), porta_(porta) {
    evSocket_ = ::WSACreateEvent();
    if (evSocket_ != WSA_INVALID_EVENT) ::WSAEventSelect(s_.get(), evSocket_, FD_ACCEPT);
  }
  ~OuvinteTCP() override {
    if (evSocket_ != WSA_INVALID_EVENT) ::WSACloseEvent(evSocket_);
  }

  base::Resultado<FluxoPtr> aceitar() override {
    for (;;) {
      int e = 0;
      {
        std::shared_lock uso(uso_);
        if (fechado_.load() || !s_.valido()) return base::falha(base::Erro::fechado());
        SOCKET c = ::accept(s_.get(), nullptr, nullptr);
        if (c != INVALID_SOCKET) {
          // A server's side of a connection goes silent the same ways a client's does.
          prepararConexao(c, VigiaTCP{});
          return fluxoDeSocket(c, "tcp");
        }
        e = ::WSAGetLastError();
      }
      if (e == WSAEINTR || e == WSAECONNRESET || e == WSAECONNABORTED) continue;
      if (e == WSAEWOULDBLOCK) {
        HANDLE h[2] = {acordar_.get(), evSocket_};
        DWORD r = ::WaitForMultipleObjects(evSocket_ != WSA_INVALID_EVENT ? 2 : 1, h, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 + 1) ::WSAResetEvent(evSocket_);
        continue;
      }
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      return base::falha("accept tcp " + endereco_ + ": " + base::textoErrno(e));
    }
  }

  void fechar() override {
    if (fechado_.exchange(true)) return;
    acordar_.sinalizar();
    // Windows keeps a listening socket listening through shutdown: only closing it refuses new
    // dials. No accept() is inside the socket once the lock is ours.
    std::unique_lock uso(uso_);
    s_.fechar();
  }

  std::string endereco() const override { return endereco_; }
  std::uint16_t porta() const override { return porta_; }

 private:
  SocketDono s_;
  WSAEVENT evSocket_ = WSA_INVALID_EVENT;  // FD_ACCEPT, manual reset
  Evento acordar_{true};                   // set once by fechar() and left set
  std::string endereco_;
  std::uint16_t porta_;
  std::atomic<bool> fechado_{false};
  std::shared_mutex uso_;  // shared by accept() calls, exclusive to the close
};

}  // namespace

base::Resultado<FluxoPtr> conectar(const addrinfo* a, Instante prazo, const VigiaTCP& vigia) {
  iniciarSockets();
  std::string alvo = textoEndereco(a->ai_addr, unsigned(a->ai_addrlen));
  auto erro = [&](const std::string& causa) { return base::Erro("dial tcp " + alvo + ": " + causa); };
  SocketDono s(::WSASocketW(a->ai_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (!s.valido()) return base::falha(erro("socket: " + base::textoErrno(::WSAGetLastError())));
  u_long naoBloqueia = 1;
  ::ioctlsocket(s.get(), FIONBIO, &naoBloqueia);
  if (::connect(s.get(), a->ai_addr, int(a->ai_addrlen)) != 0) {
    int e = ::WSAGetLastError();
    if (e != WSAEWOULDBLOCK && e != WSAEINPROGRESS) return base::falha(erro("connect: " + base::textoErrno(e)));
    // select, not WSAPoll: WSAPoll on older Windows never reports a refused connect.
    for (;;) {
      fd_set escrita, excecao;
      FD_ZERO(&escrita);
      FD_ZERO(&excecao);
      FD_SET(s.get(), &escrita);
      FD_SET(s.get(), &excecao);
      const int ms = msAte(prazo);
      timeval espera{ms / 1000, (ms % 1000) * 1000};
      int p = ::select(0, nullptr, &escrita, &excecao, ms < 0 ? nullptr : &espera);
      if (p == 0) {
        if (Relogio::now() < prazo) continue;
        return base::falha(base::Erro(base::TipoErro::Prazo, "dial tcp " + alvo + ": i/o timeout"));
      }
      if (p < 0) return base::falha(erro("connect: " + base::textoErrno(::WSAGetLastError())));
      break;
    }
    int soerr = 0;
    int n = sizeof soerr;
    if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soerr), &n) != 0)
      soerr = ::WSAGetLastError();
    if (soerr != 0) return base::falha(erro("connect: " + base::textoErrno(soerr)));
  }
  prepararConexao(s.get(), vigia);
  return fluxoDeSocket(s.soltar(), "tcp");
}

base::Resultado<std::unique_ptr<Ouvinte>> ouvirEm(const addrinfo* a, bool duplaPilha) {
  iniciarSockets();
  std::string alvo = textoEndereco(a->ai_addr, unsigned(a->ai_addrlen));
  SocketDono s(::WSASocketW(a->ai_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (!s.valido()) return base::falha("listen tcp " + alvo + ": socket: " + base::textoErrno(::WSAGetLastError()));
  // SO_REUSEADDR on Windows would let this socket take a port another one listens on; the
  // exclusive use is what Linux gives without it.
  definir(s.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1);
  if (duplaPilha) definir(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, 0);
  if (::bind(s.get(), a->ai_addr, int(a->ai_addrlen)) != 0)
    return base::falha("listen tcp " + alvo + ": bind: " + base::textoErrno(::WSAGetLastError()));
  if (::listen(s.get(), SOMAXCONN) != 0)
    return base::falha("listen tcp " + alvo + ": listen: " + base::textoErrno(::WSAGetLastError()));
  sockaddr_storage ss{};
  int n = sizeof ss;
  ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&ss), &n);
  std::uint16_t porta = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                                 : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  std::string texto = textoEndereco(&ss, unsigned(n));
  return std::unique_ptr<Ouvinte>(std::make_unique<OuvinteTCP>(std::move(s), texto, porta));
}

}  // namespace rede::interno

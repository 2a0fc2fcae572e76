// TCP's POSIX side: non-blocking connect bounded by poll, keepalive and user timeout, and a
// listener that an eventfd wakes on close.
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "base/descritor.hpp"
#include "base/errno.hpp"
#include "rede/socket.hpp"
#include "rede/tcp.hpp"

namespace rede::interno {

namespace {

// A refusal leaves the connection as the kernel makes it: it still works, only a dead peer is
// noticed later.
void vigiar(int fd, const VigiaTCP& v) {
  auto definir = [fd](int nivel, int opcao, int valor) { setsockopt(fd, nivel, opcao, &valor, sizeof valor); };
  definir(SOL_SOCKET, SO_KEEPALIVE, 1);
  definir(IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(v.ocioso.count()));
  definir(IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(v.intervalo.count()));
  definir(IPPROTO_TCP, TCP_KEEPCNT, v.sondas);
  definir(IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(v.limiteEnvio.count()));
}

class OuvinteTCP final : public Ouvinte {
 public:
  OuvinteTCP(base::Descritor fd, std::string endereco, std::uint16_t porta)
      : fd_(std::move(fd)),
        ev_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        endereco_(std::move(endereco)),
        porta_(porta) {}

  base::Resultado<FluxoPtr> aceitar() override {
    for (;;) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      int c = ::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c >= 0) {
        int um = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        // A server's side of a connection goes silent the same ways a client's does.
        vigiar(c, VigiaTCP{});
        return fluxoDeSocket(c, "tcp");
      }
      int e = errno;
      if (e == EINTR || e == ECONNABORTED) continue;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        pollfd pf[2] = {{fd_.get(), POLLIN, 0}, {ev_.get(), POLLIN, 0}};
        ::poll(pf, ev_.valido() ? 2 : 1, -1);
        continue;
      }
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      return base::falha("accept tcp " + endereco_ + ": " + base::textoErrno(e));
    }
  }

  void fechar() override {
    if (fechado_.exchange(true)) return;
    // shutdown stops the listening at once (new dials are refused); the descriptor itself is
    // closed with the object, so an accepting thread never polls a reused number.
    ::shutdown(fd_.get(), SHUT_RDWR);
    std::uint64_t um = 1;
    [[maybe_unused]] auto r = ::write(ev_.get(), &um, sizeof um);
  }

  std::string endereco() const override { return endereco_; }
  std::uint16_t porta() const override { return porta_; }

 private:
  base::Descritor fd_;
  base::Descritor ev_;
  std::string endereco_;
  std::uint16_t porta_;
  std::atomic<bool> fechado_{false};
};

}  // namespace

base::Resultado<FluxoPtr> conectar(const addrinfo* a, Instante prazo, const VigiaTCP& vigia) {
  std::string alvo = textoEndereco(a->ai_addr, a->ai_addrlen);
  auto erro = [&](const std::string& causa) { return base::Erro("dial tcp " + alvo + ": " + causa); };
  base::Descritor s(::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!s.valido()) return base::falha(erro("socket: " + base::textoErrno(errno)));
  int r = ::connect(s.get(), a->ai_addr, a->ai_addrlen);
  if (r != 0 && errno != EINPROGRESS && errno != EINTR) return base::falha(erro("connect: " + base::textoErrno(errno)));
  if (r != 0) {
    for (;;) {
      pollfd pf{s.get(), POLLOUT, 0};
      int ms = msAte(prazo);
      int p = ::poll(&pf, 1, ms);
      if (p < 0 && errno == EINTR) continue;
      if (p == 0) {
        if (Relogio::now() < prazo) continue;
        return base::falha(base::Erro(base::TipoErro::Prazo, "dial tcp " + alvo + ": i/o timeout"));
      }
      break;
    }
    int soerr = 0;
    socklen_t n = sizeof soerr;
    if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &soerr, &n) != 0) soerr = errno;
    if (soerr != 0) return base::falha(erro("connect: " + base::textoErrno(soerr)));
  }
  int um = 1;
  setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
  vigiar(s.get(), vigia);
  return fluxoDeSocket(s.soltar(), "tcp");
}

base::Resultado<std::unique_ptr<Ouvinte>> ouvirEm(const addrinfo* a, bool duplaPilha) {
  std::string alvo = textoEndereco(a->ai_addr, a->ai_addrlen);
  base::Descritor s(::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!s.valido()) return base::falha("listen tcp " + alvo + ": socket: " + base::textoErrno(errno));
  int um = 1, zero = 0;
  setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  if (duplaPilha) setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  if (::bind(s.get(), a->ai_addr, a->ai_addrlen) != 0)
    return base::falha("listen tcp " + alvo + ": bind: " + base::textoErrno(errno));
  if (::listen(s.get(), SOMAXCONN) != 0)
    return base::falha("listen tcp " + alvo + ": listen: " + base::textoErrno(errno));
  sockaddr_storage ss{};
  socklen_t n = sizeof ss;
  getsockname(s.get(), reinterpret_cast<sockaddr*>(&ss), &n);
  std::uint16_t porta = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                                 : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  std::string texto = textoEndereco(&ss, n);
  return std::unique_ptr<Ouvinte>(std::make_unique<OuvinteTCP>(std::move(s), texto, porta));
}

}  // namespace rede::interno

// A connected stream socket as a Fluxo, with poll and eventfd wake-ups.
#include "rede/fluxo_socket.hpp"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "base/descritor.hpp"
#include "rede/socket.hpp"

namespace rede::interno {

namespace {

std::string enderecoDe(int fd, bool remoto) {
  sockaddr_storage ss{};
  socklen_t n = sizeof ss;
  int r = remoto ? getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &n)
                 : getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &n);
  if (r != 0) return {};
  return textoEndereco(&ss, n);
}

void sinalizar(int ev) {
  std::uint64_t um = 1;
  [[maybe_unused]] auto r = ::write(ev, &um, sizeof um);
}

class FluxoSocket final : public FluxoSocketBase {
 public:
  FluxoSocket(int fd, std::string rede)
      : FluxoSocketBase(std::move(rede), enderecoDe(fd, false), enderecoDe(fd, true)),
        fd_(fd),
        evLer_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        evEscrever_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
  }

 private:
  long long receber(std::span<std::uint8_t> destino, int& erro) override {
    ssize_t n = ::recv(fd_.get(), destino.data(), destino.size(), MSG_DONTWAIT);
    if (n < 0) erro = errno;
    return n;
  }
  long long enviar(base::Visao dados, int& erro) override {
    ssize_t n = ::send(fd_.get(), dados.data(), dados.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) erro = errno;
    return n;
  }
  void aguardarLeitura(Instante prazo) override { aguardar(POLLIN, evLer_.get(), prazo); }
  void aguardarEscrita(Instante prazo) override { aguardar(POLLOUT, evEscrever_.get(), prazo); }
  void acordarLeitura() override { sinalizar(evLer_.get()); }
  void acordarEscrita() override { sinalizar(evEscrever_.get()); }
  // shutdown also wakes a thread blocked in poll on the socket.
  void encerrar() override { ::shutdown(fd_.get(), SHUT_RDWR); }
  bool jaPerdida(int e) const override { return e == EPIPE; }

  // TCP only: the kernel's own view of the connection.
  bool desfeita() const override {
    tcp_info info{};
    socklen_t n = sizeof info;
    if (getsockopt(fd_.get(), IPPROTO_TCP, TCP_INFO, &info, &n) != 0) return false;
    return info.tcpi_state == TCP_CLOSE;
  }

  // Waits on the socket and on the direction's eventfd, which it empties when that woke it.
  void aguardar(short evento, int ev, Instante prazo) {
    pollfd pf[2] = {{fd_.get(), evento, 0}, {ev, POLLIN, 0}};
    int r = ::poll(pf, ev >= 0 ? 2 : 1, msAte(prazo));
    if (r > 0 && ev >= 0 && (pf[1].revents & POLLIN)) {
      std::uint64_t v;
      [[maybe_unused]] auto n = ::read(ev, &v, sizeof v);
    }
  }

  // The descriptors live as long as the object, so a thread still polling after fechar() never
  // meets a number the system has handed to someone else.
  base::Descritor fd_;
  base::Descritor evLer_;
  base::Descritor evEscrever_;
};

}  // namespace

FluxoPtr fluxoDeSocket(int fd, std::string rede) { return std::make_unique<FluxoSocket>(fd, std::move(rede)); }

}  // namespace rede::interno

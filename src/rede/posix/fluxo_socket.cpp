// A connected stream socket as a Fluxo, with poll and eventfd wake-ups.
#include "rede/socket.hpp"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/descritor.hpp"
#include "base/errno.hpp"

namespace rede::interno {

namespace {

using namespace std::chrono_literals;

// How long one side waits for the other to share why the kernel tore the connection down: the
// side holding the reason publishes it as soon as its call returns.
constexpr auto esperaMotivo = 100ms;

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

class FluxoSocket final : public Fluxo {
 public:
  FluxoSocket(int fd, std::string rede)
      : fd_(fd),
        evLer_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        evEscrever_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        rede_(std::move(rede)),
        local_(enderecoDe(fd, false)),
        remoto_(enderecoDe(fd, true)) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
  }

  base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override {
    if (destino.empty()) return std::size_t{0};
    for (;;) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      Instante prazo = lerPrazo(prazoLer_);
      if (prazo != semPrazo && Relogio::now() >= prazo) return base::falha(erroPrazo("read"));
      ssize_t n = ::recv(fd_.get(), destino.data(), destino.size(), MSG_DONTWAIT);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) {
        if (fechado_.load()) return base::falha(base::Erro::fechado());
        // A connection the kernel gave up on reads as ended too; it is no clean end.
        if (motivoDaPerda() == ETIMEDOUT) return base::falha(erroOp("read", ETIMEDOUT));
        return base::falha(base::Erro::fim());
      }
      int e = errno;
      if (e == EINTR) continue;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        aguardar(POLLIN, evLer_.get(), prazo);
        continue;
      }
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      anotarPerda(e);
      return base::falha(erroOp("read", e));
    }
  }

  base::Resultado<std::size_t> escrever(base::Visao dados) override {
    std::size_t total = 0;
    while (total < dados.size()) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      Instante prazo = lerPrazo(prazoEscrever_);
      if (prazo != semPrazo && Relogio::now() >= prazo) return base::falha(erroPrazo("write"));
      ssize_t n = ::send(fd_.get(), dados.data() + total, dados.size() - total, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) {
        total += static_cast<std::size_t>(n);
        continue;
      }
      int e = errno;
      if (e == EINTR) continue;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        aguardar(POLLOUT, evEscrever_.get(), prazo);
        continue;
      }
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      if (e == EPIPE) {
        if (int motivo = motivoDaPerda()) e = motivo;
      } else {
        anotarPerda(e);
      }
      return base::falha(erroOp("write", e));
    }
    return total;
  }

  void fechar() override {
    if (fechado_.exchange(true)) return;
    // shutdown wakes a thread blocked in poll on the socket and tells the peer; the eventfds
    // cover a thread that is between its check of the flag and its poll.
    ::shutdown(fd_.get(), SHUT_RDWR);
    sinalizar(evLer_.get());
    sinalizar(evEscrever_.get());
  }

  void definirPrazo(Instante t) override {
    guardar(prazoLer_, t);
    guardar(prazoEscrever_, t);
    sinalizar(evLer_.get());
    sinalizar(evEscrever_.get());
  }
  void definirPrazoLeitura(Instante t) override {
    guardar(prazoLer_, t);
    sinalizar(evLer_.get());
  }
  void definirPrazoEscrita(Instante t) override {
    guardar(prazoEscrever_, t);
    sinalizar(evEscrever_.get());
  }
  std::string enderecoLocal() const override { return local_; }
  std::string enderecoRemoto() const override { return remoto_; }

 private:
  using Rep = Instante::rep;
  static Instante lerPrazo(const std::atomic<Rep>& a) { return Instante(Instante::duration(a.load())); }
  static void guardar(std::atomic<Rep>& a, Instante t) { a.store(t.time_since_epoch().count()); }

  // Waits until the socket is ready, the deadline passes, or someone moves the deadline or
  // closes the stream (the eventfd); the caller's loop then looks again.
  void aguardar(short evento, int ev, Instante prazo) {
    pollfd pf[2] = {{fd_.get(), evento, 0}, {ev, POLLIN, 0}};
    int r = ::poll(pf, ev >= 0 ? 2 : 1, msAte(prazo));
    if (r > 0 && ev >= 0 && (pf[1].revents & POLLIN)) {
      std::uint64_t v;
      [[maybe_unused]] auto n = ::read(ev, &v, sizeof v);
    }
  }

  // The kernel hands the error that ended a connection (a timeout, a reset) to one call only; the
  // reader and the writer must both report it, not a clean end or a broken pipe.
  void anotarPerda(int e) {
    {
      std::lock_guard l(muPerda_);
      if (perda_ == 0) perda_ = e;
    }
    cvPerda_.notify_all();
  }

  // The reason another call was given, when the connection was torn down beneath us rather than
  // ended by the peer; 0 when there is none.
  int motivoDaPerda() {
    std::unique_lock l(muPerda_);
    if (perda_ != 0 || !desfeita()) return perda_;
    cvPerda_.wait_for(l, esperaMotivo, [&] { return perda_ != 0; });
    return perda_;
  }

  // TCP only: the kernel has closed the connection on its own (no descriptor of ours did).
  bool desfeita() const {
    tcp_info info{};
    socklen_t n = sizeof info;
    if (getsockopt(fd_.get(), IPPROTO_TCP, TCP_INFO, &info, &n) != 0) return false;
    return info.tcpi_state == TCP_CLOSE;
  }

  base::Erro erroPrazo(const char* op) const {
    return {base::TipoErro::Prazo, std::string(op) + " " + rede_ + " " + local_ + "->" + remoto_ + ": i/o timeout"};
  }
  base::Erro erroOp(const char* op, int e) const {
    return base::Erro(std::string(op) + " " + rede_ + " " + local_ + "->" + remoto_ + ": " + base::textoErrno(e));
  }

  // The descriptors live as long as the object, so a thread still polling after fechar() never
  // meets a number the system has handed to someone else.
  base::Descritor fd_;
  base::Descritor evLer_;
  base::Descritor evEscrever_;
  std::string rede_;
  std::string local_;
  std::string remoto_;
  std::atomic<bool> fechado_{false};
  std::mutex muPerda_;  // a leaf
  std::condition_variable cvPerda_;
  int perda_ = 0;  // errno that ended the connection, once one call has seen it
  std::atomic<Rep> prazoLer_{0};
  std::atomic<Rep> prazoEscrever_{0};
};

}  // namespace

FluxoPtr fluxoDeSocket(int fd, std::string rede) { return std::make_unique<FluxoSocket>(fd, std::move(rede)); }

}  // namespace rede::interno

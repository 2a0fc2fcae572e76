// A connected stream socket as a Fluxo on Windows. The socket reports readiness through one
// event (WSAEventSelect); each direction waits on that event and on one of its own, which
// fechar() and a moved deadline signal as the eventfds do on Linux.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "base/errno.hpp"
#include "rede/socket.hpp"

namespace rede::interno {

namespace {

std::string enderecoDe(SOCKET s, bool remoto) {
  sockaddr_storage ss{};
  int n = sizeof ss;
  int r = remoto ? ::getpeername(s, reinterpret_cast<sockaddr*>(&ss), &n)
                 : ::getsockname(s, reinterpret_cast<sockaddr*>(&ss), &n);
  if (r != 0) return {};
  return textoEndereco(&ss, unsigned(n));
}

// Windows ends a connection whose keepalive probes or retransmissions went unanswered with these;
// Linux calls both a timeout, which is what callers look for.
int comoNoLinux(int e) { return e == WSAENETRESET || e == WSAECONNABORTED ? WSAETIMEDOUT : e; }

class FluxoSocket final : public Fluxo {
 public:
  FluxoSocket(SOCKET s, std::string rede)
      : s_(s), rede_(std::move(rede)), local_(enderecoDe(s, false)), remoto_(enderecoDe(s, true)) {
    evSocket_ = ::WSACreateEvent();
    // Also makes the socket non-blocking. Without it a wait would only end at its deadline.
    if (evSocket_ != WSA_INVALID_EVENT) ::WSAEventSelect(s_.get(), evSocket_, FD_READ | FD_WRITE | FD_CLOSE);
  }
  ~FluxoSocket() override {
    if (evSocket_ != WSA_INVALID_EVENT) ::WSACloseEvent(evSocket_);
  }

  base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override {
    if (destino.empty()) return std::size_t{0};
    const int maximo = int(std::min<std::size_t>(destino.size(), 1 << 30));
    for (;;) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      Instante prazo = lerPrazo(prazoLer_);
      if (prazo != semPrazo && Relogio::now() >= prazo) return base::falha(erroPrazo("read"));
      int n = ::recv(s_.get(), reinterpret_cast<char*>(destino.data()), maximo, 0);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) {
        if (fechado_.load()) return base::falha(base::Erro::fechado());
        // A connection Windows gave up on may read as ended too; it is no clean end.
        if (perda() == WSAETIMEDOUT) return base::falha(erroOp("read", WSAETIMEDOUT));
        return base::falha(base::Erro::fim());
      }
      int e = ::WSAGetLastError();
      if (e == WSAEINTR) continue;
      if (e == WSAEWOULDBLOCK) {
        aguardar(evLer_, prazo);
        continue;
      }
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      return base::falha(erroOp("read", anotarPerda(e)));
    }
  }

  base::Resultado<std::size_t> escrever(base::Visao dados) override {
    std::size_t total = 0;
    while (total < dados.size()) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      Instante prazo = lerPrazo(prazoEscrever_);
      if (prazo != semPrazo && Relogio::now() >= prazo) return base::falha(erroPrazo("write"));
      const int parte = int(std::min<std::size_t>(dados.size() - total, 1 << 30));
      int n = ::send(s_.get(), reinterpret_cast<const char*>(dados.data() + total), parte, 0);
      if (n >= 0) {
        total += static_cast<std::size_t>(n);
        continue;
      }
      int e = ::WSAGetLastError();
      if (e == WSAEINTR) continue;
      if (e == WSAEWOULDBLOCK) {
        aguardar(evEscrever_, prazo);
        continue;
      }
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      return base::falha(erroOp("write", anotarPerda(e)));
    }
    return total;
  }

  void fechar() override {
    if (fechado_.exchange(true)) return;
    // shutdown tells the peer; the events wake a reader or writer waiting in either direction.
    // The socket itself is closed with the object, so no waiting thread meets a reused handle.
    ::shutdown(s_.get(), SD_BOTH);
    evLer_.sinalizar();
    evEscrever_.sinalizar();
  }

  void definirPrazo(Instante t) override {
    guardar(prazoLer_, t);
    guardar(prazoEscrever_, t);
    evLer_.sinalizar();
    evEscrever_.sinalizar();
  }
  void definirPrazoLeitura(Instante t) override {
    guardar(prazoLer_, t);
    evLer_.sinalizar();
  }
  void definirPrazoEscrita(Instante t) override {
    guardar(prazoEscrever_, t);
    evEscrever_.sinalizar();
  }
  std::string enderecoLocal() const override { return local_; }
  std::string enderecoRemoto() const override { return remoto_; }

 private:
  using Rep = Instante::rep;
  static Instante lerPrazo(const std::atomic<Rep>& a) { return Instante(Instante::duration(a.load())); }
  static void guardar(std::atomic<Rep>& a, Instante t) { a.store(t.time_since_epoch().count()); }

  // Waits until the socket may be ready for this direction, the deadline passes, or the
  // direction's own event is signalled; the caller's loop then looks again.
  void aguardar(const Evento& proprio, Instante prazo) {
    HANDLE h[2] = {proprio.get(), evSocket_};
    const int ms = msAte(prazo);
    DWORD r = ::WaitForMultipleObjects(evSocket_ != WSA_INVALID_EVENT ? 2 : 1, h, FALSE, ms < 0 ? INFINITE : DWORD(ms));
    if (r == WAIT_OBJECT_0 + 1) distribuir();
  }

  // The socket's event is shared by both directions, and Winsock records a network event once:
  // whoever collects the record passes readiness on to the direction it belongs to, so that a
  // writer never waits for an FD_WRITE the reader took.
  void distribuir() {
    WSANETWORKEVENTS ocorridos{};
    if (::WSAEnumNetworkEvents(s_.get(), evSocket_, &ocorridos) != 0) {
      ::WSAResetEvent(evSocket_);
      evLer_.sinalizar();
      evEscrever_.sinalizar();
      return;
    }
    if (ocorridos.lNetworkEvents & (FD_READ | FD_CLOSE)) evLer_.sinalizar();
    if (ocorridos.lNetworkEvents & (FD_WRITE | FD_CLOSE)) evEscrever_.sinalizar();
  }

  // The error that ended the connection is handed to one call only; the other direction reports
  // it too, not a clean end. Gives the code to report.
  int anotarPerda(int e) {
    e = comoNoLinux(e);
    std::lock_guard l(muPerda_);
    if (perda_ == 0) perda_ = e;
    return e;
  }
  int perda() {
    std::lock_guard l(muPerda_);
    return perda_;
  }

  base::Erro erroPrazo(const char* op) const {
    return {base::TipoErro::Prazo, std::string(op) + " " + rede_ + " " + local_ + "->" + remoto_ + ": i/o timeout"};
  }
  base::Erro erroOp(const char* op, int e) const {
    return base::Erro(std::string(op) + " " + rede_ + " " + local_ + "->" + remoto_ + ": " + base::textoErrno(e));
  }

  SocketDono s_;
  WSAEVENT evSocket_ = WSA_INVALID_EVENT;  // manual reset, set by Winsock
  Evento evLer_{false};                    // automatic reset: one wake-up for the reader
  Evento evEscrever_{false};               // and one for the writer
  std::string rede_;
  std::string local_;
  std::string remoto_;
  std::atomic<bool> fechado_{false};
  std::mutex muPerda_;  // a leaf
  int perda_ = 0;       // Winsock code that ended the connection, once one call has seen it
  std::atomic<Rep> prazoLer_{0};
  std::atomic<Rep> prazoEscrever_{0};
};

}  // namespace

FluxoPtr fluxoDeSocket(SOCKET s, std::string rede) { return std::make_unique<FluxoSocket>(s, std::move(rede)); }

}  // namespace rede::interno

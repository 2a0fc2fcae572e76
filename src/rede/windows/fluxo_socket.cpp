// A connected stream socket as a Fluxo on Windows. The socket reports readiness through one
// event (WSAEventSelect); each direction waits on that event and on one of its own, which
// fechar() and a moved deadline signal as the eventfds do on Linux.
#include "rede/fluxo_socket.hpp"

#include <algorithm>
#include <memory>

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

class FluxoSocket final : public FluxoSocketBase {
 public:
  FluxoSocket(SOCKET s, std::string rede)
      : FluxoSocketBase(std::move(rede), enderecoDe(s, false), enderecoDe(s, true)), s_(s) {
    evSocket_ = ::WSACreateEvent();
    // Also makes the socket non-blocking. Without it a wait would only end at its deadline.
    if (evSocket_ != WSA_INVALID_EVENT) ::WSAEventSelect(s_.get(), evSocket_, FD_READ | FD_WRITE | FD_CLOSE);
  }
  ~FluxoSocket() override {
    if (evSocket_ != WSA_INVALID_EVENT) ::WSACloseEvent(evSocket_);
  }

 private:
  long long receber(std::span<std::uint8_t> destino, int& erro) override {
    const int maximo = int(std::min<std::size_t>(destino.size(), 1 << 30));
    int n = ::recv(s_.get(), reinterpret_cast<char*>(destino.data()), maximo, 0);
    if (n < 0) erro = ::WSAGetLastError();
    return n;
  }
  long long enviar(base::Visao dados, int& erro) override {
    const int parte = int(std::min<std::size_t>(dados.size(), 1 << 30));
    int n = ::send(s_.get(), reinterpret_cast<const char*>(dados.data()), parte, 0);
    if (n < 0) erro = ::WSAGetLastError();
    return n;
  }
  void aguardarLeitura(Instante prazo) override { aguardar(evLer_, prazo); }
  void aguardarEscrita(Instante prazo) override { aguardar(evEscrever_, prazo); }
  void acordarLeitura() override { evLer_.sinalizar(); }
  void acordarEscrita() override { evEscrever_.sinalizar(); }
  void encerrar() override { ::shutdown(s_.get(), SD_BOTH); }
  // Windows ends a connection whose keepalive probes or retransmissions went unanswered with
  // these; Linux calls both a timeout, which is what callers look for.
  int comoPerda(int e) const override { return e == WSAENETRESET || e == WSAECONNABORTED ? WSAETIMEDOUT : e; }

  // Waits until the socket may be ready for this direction, the deadline passes, or the
  // direction's own event is signalled.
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

  SocketDono s_;
  WSAEVENT evSocket_ = WSA_INVALID_EVENT;  // manual reset, set by Winsock
  Evento evLer_{false};                    // automatic reset: one wake-up for the reader
  Evento evEscrever_{false};               // and one for the writer
};

}  // namespace

FluxoPtr fluxoDeSocket(SOCKET s, std::string rede) { return std::make_unique<FluxoSocket>(s, std::move(rede)); }

}  // namespace rede::interno

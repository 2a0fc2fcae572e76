#pragma once
// Sockets beneath rede's streams and datagrams: the system's socket headers, the native handle
// and what the platform sides share (address texts, poll timeouts). Internal to rede.
#include <cerrno>
#include <cstdint>
#include <string>

#include "rede/fluxo.hpp"

#if defined(_WIN32)
#include "rede/windows/winsock.hpp"
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace rede {
struct VigiaTCP;
class Ouvinte;
class EnderecoUDP;
}  // namespace rede

namespace rede::interno {

#if defined(_WIN32)
using SocketNativo = SOCKET;
using TamanhoEndereco = int;
#else
using SocketNativo = int;
using TamanhoEndereco = socklen_t;
#endif

#if defined(_WIN32)
// Winsock started, once per process and from any thread; before any other socket call.
void iniciarSockets();
#else
inline void iniciarSockets() {}
#endif

// The system's codes the socket loops act on: a call to repeat, one to wait for, and the timeout
// of a connection the system gave up on, the one callers look for.
#if defined(_WIN32)
inline constexpr int erroInterrompida = WSAEINTR;
inline constexpr int erroTempoEsgotado = WSAETIMEDOUT;
inline bool bloquearia(int e) { return e == WSAEWOULDBLOCK; }
#else
inline constexpr int erroInterrompida = EINTR;
inline constexpr int erroTempoEsgotado = ETIMEDOUT;
inline bool bloquearia(int e) { return e == EAGAIN || e == EWOULDBLOCK; }
#endif

// Takes ownership of `s` (a connected stream socket); the wrapper makes it non-blocking.
// `rede` names the network in error texts ("tcp", "unix").
FluxoPtr fluxoDeSocket(SocketNativo s, std::string rede);

// "127.0.0.1:80", "[::1]:80"; empty for addresses without a port.
std::string textoEndereco(const void* sa, unsigned tamanho);

// Milliseconds for a wait until `t` (rounded up), -1 for semPrazo, 0 when passed.
int msAte(Instante t);

// The platform sides of TCP, under the resolving and the choice of addresses that tcp.cpp does:
// one connection attempt bounded by `prazo`, and a listener on one resolved address (`duplaPilha`:
// an IPv6 socket that takes IPv4 too).
[[nodiscard]] base::Resultado<FluxoPtr> conectar(const addrinfo* a, Instante prazo, const VigiaTCP& vigia);
[[nodiscard]] base::Resultado<std::unique_ptr<Ouvinte>> ouvirEm(const addrinfo* a, bool duplaPilha);

// The peer's address in a UDP socket's own family: IPv4 peers of a dual-stack socket go as
// IPv4-mapped IPv6. False when an IPv4 socket is asked to reach a true IPv6 address.
bool destinoNaFamilia(int familia, const EnderecoUDP& para, sockaddr_storage& destino, TamanhoEndereco& n);

}  // namespace rede::interno

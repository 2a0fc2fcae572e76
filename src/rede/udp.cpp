// UDP addresses, the same on every system; the sockets are in posix/ and windows/.
#include "rede/udp.hpp"

#include <array>
#include <cstring>

#include "base/endereco.hpp"
#include "rede/socket.hpp"

namespace rede {

static_assert(sizeof(sockaddr_storage) <= 128 && alignof(sockaddr_storage) <= 8,
              "EnderecoUDP's storage holds a sockaddr_storage");

namespace {

bool ipv4Mapeado(const sockaddr_in6& s) { return IN6_IS_ADDR_V4MAPPED(&s.sin6_addr); }

const sockaddr_storage& comoStorage(const unsigned char* p) { return *reinterpret_cast<const sockaddr_storage*>(p); }

}  // namespace

EnderecoUDP::EnderecoUDP(const sockaddr* sa, std::size_t n) {
  if (sa == nullptr || n == 0 || n > sizeof ss_ || n > sizeof(sockaddr_storage)) return;
  if (sa->sa_family != AF_INET && sa->sa_family != AF_INET6) return;
  std::memcpy(ss_, sa, n);
  tamanho_ = unsigned(n);
}

namespace {

base::Resultado<EnderecoUDP> resolverCom(const std::string& hostPorta, int opcoes) {
  auto partes = base::separarHostPorta(hostPorta);
  if (!partes) return base::falha(partes.error());
  auto porta = base::lerPorta(partes->second);
  if (!porta) return base::falha("address " + hostPorta + ": " + porta.error().texto);
  std::string host = partes->first;
  if (host.empty()) host = "0.0.0.0";  // ":port" means the local host, as for a listener
  // Zones never travel in our address texts; a host with '%' is not one we resolve.
  addrinfo dica{};
  dica.ai_socktype = SOCK_DGRAM;
  dica.ai_family = AF_UNSPEC;
  dica.ai_flags = AI_NUMERICSERV | opcoes;
  addrinfo* lista = nullptr;
  interno::iniciarSockets();
  int r = ::getaddrinfo(host.c_str(), partes->second.c_str(), &dica, &lista);
  if (r != 0 || lista == nullptr) return base::falha("lookup " + host + ": no such host");
  // IPv4 first, as dialers usually prefer it.
  const addrinfo* escolha = nullptr;
  for (auto* a = lista; a; a = a->ai_next)
    if (a->ai_family == AF_INET) {
      escolha = a;
      break;
    }
  if (!escolha)
    for (auto* a = lista; a; a = a->ai_next)
      if (a->ai_family == AF_INET6) {
        escolha = a;
        break;
      }
  EnderecoUDP e;
  if (escolha) e = EnderecoUDP(escolha->ai_addr, std::size_t(escolha->ai_addrlen));
  ::freeaddrinfo(lista);
  if (e.vazio()) return base::falha("lookup " + host + ": no such host");
  return e;
}

}  // namespace

base::Resultado<EnderecoUDP> EnderecoUDP::resolver(const std::string& hostPorta) { return resolverCom(hostPorta, 0); }

base::Resultado<EnderecoUDP> EnderecoUDP::numerico(const std::string& hostPorta) {
  return resolverCom(hostPorta, AI_NUMERICHOST);
}

std::uint16_t EnderecoUDP::porta() const {
  if (vazio()) return 0;
  const auto& ss = comoStorage(ss_);
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&ss)->sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_port);
}

std::string EnderecoUDP::texto() const {
  if (vazio()) return "<nil>";
  char buf[INET6_ADDRSTRLEN] = {};
  const auto& ss = comoStorage(ss_);
  if (ss.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
  } else if (const auto& s6 = *reinterpret_cast<const sockaddr_in6*>(&ss); ipv4Mapeado(s6)) {
    ::inet_ntop(AF_INET, &s6.sin6_addr.s6_addr[12], buf, sizeof buf);
  } else {
    ::inet_ntop(AF_INET6, &s6.sin6_addr, buf, sizeof buf);
  }
  return base::juntarHostPorta(buf, std::to_string(porta()));
}

namespace {
// The IP as 16 bytes, IPv4 in its mapped form, so that both forms compare equal.
std::array<std::uint8_t, 16> ip16(const sockaddr_storage& ss) {
  std::array<std::uint8_t, 16> ip{};
  if (ss.ss_family == AF_INET) {
    ip[10] = ip[11] = 0xff;
    std::memcpy(&ip[12], &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr, 4);
  } else {
    std::memcpy(ip.data(), &reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_addr, 16);
  }
  return ip;
}
}  // namespace

bool mesmoEndereco(const EnderecoUDP& a, const EnderecoUDP& b) {
  if (a.vazio() || b.vazio()) return false;
  if (a.porta() != b.porta()) return false;
  return ip16(comoStorage(a.ss_)) == ip16(comoStorage(b.ss_));
}

namespace interno {

// The peer's address in the socket's own family: IPv4 peers of a dual-stack socket go as
// IPv4-mapped IPv6. False when an IPv4 socket is asked to reach a true IPv6 address.
bool destinoNaFamilia(int familia, const EnderecoUDP& para, sockaddr_storage& destino, TamanhoEndereco& n) {
  n = TamanhoEndereco(para.tamanho());
  std::memcpy(&destino, para.sa(), n);
  if (familia == AF_INET6 && destino.ss_family == AF_INET) {
    const auto v4 = *reinterpret_cast<const sockaddr_in*>(&destino);
    sockaddr_in6 m{};
    m.sin6_family = AF_INET6;
    m.sin6_port = v4.sin_port;
    m.sin6_addr.s6_addr[10] = m.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(&m.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
    std::memcpy(&destino, &m, sizeof m);
    n = sizeof m;
  } else if (familia == AF_INET && destino.ss_family == AF_INET6) {
    const auto v6 = *reinterpret_cast<const sockaddr_in6*>(&destino);
    if (!ipv4Mapeado(v6)) return false;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = v6.sin6_port;
    std::memcpy(&v4.sin_addr, &v6.sin6_addr.s6_addr[12], 4);
    std::memcpy(&destino, &v4, sizeof v4);
    n = sizeof v4;
  }
  return true;
}

}  // namespace interno

// One datagram is a batch of one.
base::Resultado<std::size_t> SocketUDP::enviar(base::Visao dados, const EnderecoUDP& para) {
  auto r = enviarVarios(std::span(&dados, 1), para);
  if (!r) return base::falha(r.error());
  return dados.size();
}

base::Resultado<std::size_t> SocketUDP::receber(std::span<std::uint8_t> destino, EnderecoUDP& de) {
  Recebido um{.buffer = destino};
  auto r = receberVarios(std::span(&um, 1));
  if (!r) return base::falha(r.error());
  de = std::move(um.de);
  return um.tamanho;
}

std::uint16_t SocketUDP::portaLocal() const { return local().porta(); }

std::string SocketUDP::enderecoLocal() const {
  auto l = local();
  return l.vazio() ? "" : l.texto();
}

}  // namespace rede

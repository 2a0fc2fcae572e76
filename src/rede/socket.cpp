#include "rede/socket.hpp"

#include "base/endereco.hpp"

namespace rede::interno {

std::string textoEndereco(const void* p, unsigned tamanho) {
  const auto* sa = static_cast<const sockaddr*>(p);
  char ip[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET && tamanho >= sizeof(sockaddr_in)) {
    const auto* s4 = static_cast<const sockaddr_in*>(p);
    inet_ntop(AF_INET, &s4->sin_addr, ip, sizeof ip);
    return base::juntarHostPorta(ip, std::to_string(ntohs(s4->sin_port)));
  }
  if (sa->sa_family == AF_INET6 && tamanho >= sizeof(sockaddr_in6)) {
    const auto* s6 = static_cast<const sockaddr_in6*>(p);
    inet_ntop(AF_INET6, &s6->sin6_addr, ip, sizeof ip);
    return base::juntarHostPorta(ip, std::to_string(ntohs(s6->sin6_port)));
  }
  return {};
}

int msAte(Instante t) {
  if (t == semPrazo) return -1;
  auto falta = t - Relogio::now();
  if (falta <= Relogio::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(falta).count();
  return ms > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(ms);
}

}  // namespace rede::interno

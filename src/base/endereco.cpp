#include "base/endereco.hpp"

namespace base {

Resultado<std::pair<std::string, std::string>> separarHostPorta(std::string_view e) {
  // An empty address has nothing to name, so the text is the cause alone.
  auto erro = [&](std::string_view causa) {
    return falha(e.empty() ? std::string(causa) : "address " + std::string(e) + ": " + std::string(causa));
  };
  const auto dois = e.rfind(':');
  if (dois == std::string_view::npos) return erro("missing port in address");
  std::string_view host;
  // Where a '[' or a ']' may no longer stand.
  std::size_t semAbre = 0, semFecha = 0;
  if (e[0] == '[') {
    const auto fim = e.find(']');
    if (fim == std::string_view::npos) return erro("missing ']' in address");
    if (fim + 1 == e.size()) return erro("missing port in address");
    if (fim + 1 != dois) return erro(e[fim + 1] == ':' ? "too many colons in address" : "missing port in address");
    host = e.substr(1, fim - 1);
    semAbre = 1;
    semFecha = fim + 1;
  } else {
    host = e.substr(0, dois);
    if (host.find(':') != std::string_view::npos) return erro("too many colons in address");
  }
  if (e.find('[', semAbre) != std::string_view::npos) return erro("unexpected '[' in address");
  if (e.find(']', semFecha) != std::string_view::npos) return erro("unexpected ']' in address");
  return std::pair{std::string(host), std::string(e.substr(dois + 1))};
}

std::string juntarHostPorta(std::string_view host, std::string_view porta) {
  std::string r;
  if (host.find(':') != std::string_view::npos)
    r.append("[").append(host).append("]");
  else
    r.append(host);
  return r.append(":").append(porta);
}

Resultado<std::uint16_t> lerPorta(std::string_view porta) {
  auto invalida = [&] { return falha("invalid port " + std::string(porta)); };
  if (porta.empty() || porta.size() > 5) return invalida();
  unsigned v = 0;
  for (char c : porta) {
    if (c < '0' || c > '9') return invalida();
    v = v * 10 + unsigned(c - '0');
  }
  if (v > 65535) return invalida();
  return static_cast<std::uint16_t>(v);
}

}  // namespace base

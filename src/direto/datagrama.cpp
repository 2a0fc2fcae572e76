#include "direto/datagrama.hpp"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <cstring>

#include "base/endereco.hpp"
#include "base/hex.hpp"

namespace direto {

std::optional<Datagrama> Ler(base::Visao d) {
  if (d.size() < cabecalho) return std::nullopt;
  return Datagrama{d[0], std::span<const std::uint8_t, 16>(d.data() + 1, 16), d.subspan(cabecalho)};
}

bool mesmoToken(const Datagrama& d, const TokenSessao& t) { return std::equal(t.begin(), t.end(), d.token.begin()); }

std::size_t montarEm(std::span<std::uint8_t> destino, std::uint8_t tipo, const TokenSessao& token, base::Visao corpo) {
  destino[0] = tipo;
  std::memcpy(destino.data() + 1, token.data(), token.size());
  if (!corpo.empty()) std::memcpy(destino.data() + cabecalho, corpo.data(), corpo.size());
  return cabecalho + corpo.size();
}

base::Bytes montar(std::uint8_t tipo, const TokenSessao& token, base::Visao corpo) {
  base::Bytes b(cabecalho + corpo.size());
  montarEm(b, tipo, token, corpo);
  return b;
}

std::optional<TokenSessao> Token(std::string_view texto) {
  auto b = base::deHex(texto);
  if (!b || b->size() < TokenSessao{}.size()) return std::nullopt;
  TokenSessao t{};
  std::copy_n(b->begin(), t.size(), t.begin());
  return t;
}

base::Bytes Registro(const TokenSessao& token, std::uint8_t papel, const std::vector<std::string>& locais) {
  base::Bytes corpo{papel};
  for (std::size_t i = 0; i < locais.size(); ++i) {
    if (i > 0) corpo.push_back('\n');
    corpo.insert(corpo.end(), locais[i].begin(), locais[i].end());
  }
  return montar(PacoteRegistro, token, corpo);
}

namespace {
// Loopback and link-local addresses never reach the other side.
bool utilizavel(const rede::EnderecoInterface& e) {
  if (e.ipv6) {
    in6_addr a{};
    if (::inet_pton(AF_INET6, e.ip.c_str(), &a) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_LINKLOCAL(&a)) return false;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      std::uint8_t p = a.s6_addr[12], s = a.s6_addr[13];
      return p != 127 && !(p == 169 && s == 254);
    }
    return true;
  }
  in_addr a{};
  if (::inet_pton(AF_INET, e.ip.c_str(), &a) != 1) return false;
  std::uint32_t v = ntohl(a.s_addr);
  if ((v >> 24) == 127) return false;
  if ((v >> 16) == 0xA9FE) return false;  // 169.254.0.0/16
  return true;
}
}  // namespace

std::vector<std::string> enderecosLocais(std::uint16_t porta, const std::vector<rede::EnderecoInterface>& lista) {
  std::vector<std::string> saida;
  for (const auto& e : lista) {
    if (saida.size() >= maxEnderecosLocais) break;
    if (e.loopback || !e.comMascara) continue;
    rede::EnderecoInterface semZona = e;
    semZona.ip = e.ip.substr(0, e.ip.find('%'));
    if (!utilizavel(semZona)) continue;
    saida.push_back(base::juntarHostPorta(semZona.ip, std::to_string(porta)));
  }
  return saida;
}

std::vector<std::string> enderecosLocais(std::uint16_t porta) {
  auto lista = rede::enderecosDasInterfaces();
  if (!lista) return {};
  return enderecosLocais(porta, *lista);
}

}  // namespace direto

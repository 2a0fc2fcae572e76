// The candidate list a rendezvous server sends, read with the resolver the product uses: whatever
// the lines say, no name is looked up (every getaddrinfo call here is numeric), no more lines are
// read and no more candidates kept than the limits allow, every candidate is a real address, and
// the search only ever sends to the server, to a candidate or to whoever wrote to it.
// Input: flags byte (bit 0: role), body length byte (times 8), the body, then records of
// [origin, len, bytes...] as in fuzz_direto_encontrar, the candidates being possible origins.
#include <dlfcn.h>
#include <netdb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "direto/encontrar.hpp"

namespace {

int chamadas = 0;

struct Registro final : direto::Destino {
  std::vector<rede::EnderecoUDP> para;
  void enviar(base::Visao, const rede::EnderecoUDP& e) override { para.push_back(e); }
};

bool entre(const rede::EnderecoUDP& e, const std::vector<rede::EnderecoUDP>& lista) {
  for (const auto& x : lista)
    if (mesmoEndereco(x, e)) return true;
  return false;
}

}  // namespace

// Every lookup of the process passes here: a name reaching the system's resolver is a finding.
extern "C" int getaddrinfo(const char* no, const char* servico, const addrinfo* dica, addrinfo** res) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  ++chamadas;
  if (no != nullptr && (dica == nullptr || !(dica->ai_flags & AI_NUMERICHOST))) __builtin_trap();
  return real(no, servico, dica, res);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 2) return 0;
  static const rede::EnderecoUDP servidor = *rede::EnderecoUDP::numerico("192.0.2.1:7070");
  static const rede::EnderecoUDP estranho = *rede::EnderecoUDP::numerico("[2001:db8::9]:4000");
  const direto::TokenSessao token{};
  const std::uint8_t papel = dados[0] & 1 ? direto::PapelAgente : direto::PapelVisualizador;
  std::size_t n = std::min<std::size_t>(dados[1] * 8u, tamanho - 2);
  base::Visao corpo(dados + 2, std::min(n, direto::tamanhoBuffer - direto::cabecalho));
  dados += 2 + n, tamanho -= 2 + n;

  Registro saida;
  auto t = rede::Instante(std::chrono::hours(1));
  direto::Busca b(token, papel, servidor, {"10.0.0.2:5"}, t);  // the production resolver
  b.enviar(t, saida);
  chamadas = 0;
  (void)b.tratar(direto::montar(direto::PacotePar, token, corpo), servidor, t, saida);
  if (!b.temCandidatos()) __builtin_trap();
  if (chamadas > direto::maximoLinhasPar) __builtin_trap();
  const auto& cand = *b.candidatos();
  if (cand.size() > direto::maximoCandidatos) __builtin_trap();
  for (const auto& c : cand) {
    if (c.vazio() || c.tamanho() > sizeof(sockaddr_storage)) __builtin_trap();
    if (c.sa()->sa_family != AF_INET && c.sa()->sa_family != AF_INET6) __builtin_trap();
    // What a candidate is written as reads back as the same address.
    auto de_novo = rede::EnderecoUDP::numerico(c.texto());
    if (!de_novo || !mesmoEndereco(*de_novo, c)) __builtin_trap();
  }
  // A second list is not taken: the first one stands.
  (void)b.tratar(direto::montar(direto::PacotePar, token, base::Visao()), servidor, t, saida);
  if (b.candidatos()->size() != cand.size()) __builtin_trap();

  std::vector<rede::EnderecoUDP> permitidos{servidor};
  permitidos.insert(permitidos.end(), cand.begin(), cand.end());
  saida.para.clear();
  while (tamanho >= 2) {
    const std::uint8_t origem = dados[0];
    std::size_t m = std::min<std::size_t>(dados[1] * 8u, tamanho - 2);
    base::Visao d(dados + 2, std::min(m, direto::tamanhoBuffer));
    dados += 2 + m, tamanho -= 2 + m;
    t += std::chrono::milliseconds(origem >> 3);
    const std::size_t k = origem & 7;
    const rede::EnderecoUDP& de = k == 0 ? servidor : k <= cand.size() ? cand[k - 1] : estranho;
    if (!entre(de, permitidos)) permitidos.push_back(de);
    b.enviar(t, saida);
    auto fim = b.tratar(d, de, t, saida);
    for (const auto& p : saida.para)
      if (!entre(p, permitidos)) __builtin_trap();
    saida.para.clear();
    if (fim) return 0;
  }
  return 0;
}

#include "rede/tcp.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "base/endereco.hpp"
#include "base/errno.hpp"
#include "rede/socket.hpp"

namespace rede {

using namespace std::chrono_literals;

namespace {

struct LiberaAddrinfo {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};
using ListaEnderecos = std::unique_ptr<addrinfo, LiberaAddrinfo>;

std::string minusculas(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

base::Erro erroDeResolucao(const std::string& host, const std::string& porta, int r) {
  if (r == EAI_SERVICE) return base::Erro("lookup tcp/" + porta + ": unknown port");
  if (r == EAI_NONAME || r == EAI_NODATA || r == EAI_FAIL) return base::Erro("lookup " + host + ": no such host");
#if defined(_WIN32)
  // Winsock's resolver answers with socket error codes.
  return base::Erro("lookup " + host + ": " + base::textoErrno(r));
#else
  if (r == EAI_ADDRFAMILY) return base::Erro("lookup " + host + ": no such host");
  if (r == EAI_SYSTEM) return base::Erro("lookup " + host + ": " + base::textoErrno(errno));
  return base::Erro("lookup " + host + ": " + minusculas(gai_strerror(r)));
#endif
}

base::Resultado<ListaEnderecos> resolver(const std::string& host, const std::string& porta, bool passivo) {
  // A number must be a port; anything else is a service name for the resolver.
  if (!porta.empty() && std::all_of(porta.begin(), porta.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      !base::lerPorta(porta))
    return base::falha("address " + porta + ": invalid port");
  // Names under "invalid" never exist; answering here keeps the answer the same with or
  // without a reachable name server.
  std::string baixo = minusculas(host);
  if (baixo == "invalid" || baixo.ends_with(".invalid") || baixo.ends_with(".invalid."))
    return base::falha("lookup " + host + ": no such host");
  addrinfo dicas{};
  dicas.ai_family = AF_UNSPEC;
  dicas.ai_socktype = SOCK_STREAM;
  dicas.ai_protocol = IPPROTO_TCP;
  if (passivo) dicas.ai_flags |= AI_PASSIVE;
  addrinfo* res = nullptr;
  interno::iniciarSockets();
  int r = getaddrinfo(host.empty() ? nullptr : host.c_str(), porta.empty() ? "0" : porta.c_str(), &dicas, &res);
  if (r != 0) return base::falha(erroDeResolucao(host, porta, r));
  if (!res) return base::falha("lookup " + host + ": no such host");
  return ListaEnderecos(res);
}

}  // namespace

base::Resultado<FluxoPtr> discar(const std::string& endereco, std::chrono::milliseconds limite, const VigiaTCP& vigia) {
  const Instante fim = Relogio::now() + limite;
  auto hp = base::separarHostPorta(endereco);
  if (!hp) return base::falha(base::contexto("dial tcp: ", hp.error()));
  auto lista = resolver(hp->first, hp->second, false);
  if (!lista) return base::falha(base::contexto("dial tcp: ", lista.error()));

  std::vector<const addrinfo*> alvos;
  for (const addrinfo* a = lista->get(); a; a = a->ai_next) alvos.push_back(a);

  std::optional<base::Erro> primeiro;
  for (std::size_t i = 0; i < alvos.size(); ++i) {
    // Each address gets its share of what is left, but not so little that a slow first one
    // starves the others.
    auto resta = fim - Relogio::now();
    if (resta <= Relogio::duration::zero()) {
      if (!primeiro)
        primeiro = base::Erro(
            base::TipoErro::Prazo,
            "dial tcp " + interno::textoEndereco(alvos[i]->ai_addr, unsigned(alvos[i]->ai_addrlen)) + ": i/o timeout");
      break;
    }
    auto parte = resta / static_cast<long>(alvos.size() - i);
    constexpr auto minimo = std::chrono::duration_cast<Relogio::duration>(2s);
    if (parte < minimo) parte = std::min<Relogio::duration>(resta, minimo);
    auto r = interno::conectar(alvos[i], Relogio::now() + parte, vigia);
    if (r) return r;
    if (!primeiro) primeiro = r.error();
  }
  return base::falha(*primeiro);
}

base::Resultado<std::unique_ptr<Ouvinte>> ouvir(const std::string& endereco) {
  auto hp = base::separarHostPorta(endereco);
  if (!hp) return base::falha(base::contexto("listen tcp: ", hp.error()));
  auto lista = resolver(hp->first, hp->second, true);
  if (!lista) return base::falha(base::contexto("listen tcp: ", lista.error()));

  // With no host, prefer one dual-stack socket, as the usual listeners do.
  std::vector<const addrinfo*> alvos;
  for (const addrinfo* a = lista->get(); a; a = a->ai_next) alvos.push_back(a);
  if (hp->first.empty())
    std::stable_partition(alvos.begin(), alvos.end(), [](const addrinfo* a) { return a->ai_family == AF_INET6; });

  std::optional<base::Erro> primeiro;
  for (const addrinfo* a : alvos) {
    auto o = interno::ouvirEm(a, a->ai_family == AF_INET6 && hp->first.empty());
    if (o) return o;
    if (!primeiro) primeiro = o.error();
  }
  return base::falha(*primeiro);
}

}  // namespace rede

#include "rede/tcp.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "base/descritor.hpp"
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
  if (r == EAI_NONAME || r == EAI_NODATA || r == EAI_ADDRFAMILY || r == EAI_FAIL)
    return base::Erro("lookup " + host + ": no such host");
  if (r == EAI_SYSTEM) return base::Erro("lookup " + host + ": " + base::textoErrno(errno));
  return base::Erro("lookup " + host + ": " + minusculas(gai_strerror(r)));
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
  int r = getaddrinfo(host.empty() ? nullptr : host.c_str(), porta.empty() ? "0" : porta.c_str(), &dicas, &res);
  if (r != 0) return base::falha(erroDeResolucao(host, porta, r));
  if (!res) return base::falha("lookup " + host + ": no such host");
  return ListaEnderecos(res);
}

// A refusal leaves the connection as the kernel makes it: it still works, only a dead peer is
// noticed later.
void vigiar(int fd, const VigiaTCP& v) {
  auto definir = [fd](int nivel, int opcao, int valor) { setsockopt(fd, nivel, opcao, &valor, sizeof valor); };
  definir(SOL_SOCKET, SO_KEEPALIVE, 1);
  definir(IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(v.ocioso.count()));
  definir(IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(v.intervalo.count()));
  definir(IPPROTO_TCP, TCP_KEEPCNT, v.sondas);
  definir(IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(v.limiteEnvio.count()));
}

// One connection attempt, bounded by `prazo`.
[[nodiscard]] base::Resultado<FluxoPtr> tentar(const addrinfo* a, Instante prazo, const VigiaTCP& vigia) {
  std::string alvo = interno::textoEndereco(a->ai_addr, a->ai_addrlen);
  auto erro = [&](const std::string& causa) { return base::Erro("dial tcp " + alvo + ": " + causa); };
  base::Descritor s(::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!s.valido()) return base::falha(erro("socket: " + base::textoErrno(errno)));
  int r = ::connect(s.get(), a->ai_addr, a->ai_addrlen);
  if (r != 0 && errno != EINPROGRESS && errno != EINTR) return base::falha(erro("connect: " + base::textoErrno(errno)));
  if (r != 0) {
    for (;;) {
      pollfd pf{s.get(), POLLOUT, 0};
      int ms = interno::msAte(prazo);
      int p = ::poll(&pf, 1, ms);
      if (p < 0 && errno == EINTR) continue;
      if (p == 0) {
        if (Relogio::now() < prazo) continue;
        return base::falha(base::Erro(base::TipoErro::Prazo, "dial tcp " + alvo + ": i/o timeout"));
      }
      break;
    }
    int soerr = 0;
    socklen_t n = sizeof soerr;
    if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &soerr, &n) != 0) soerr = errno;
    if (soerr != 0) return base::falha(erro("connect: " + base::textoErrno(soerr)));
  }
  int um = 1;
  setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
  vigiar(s.get(), vigia);
  return interno::fluxoDeSocket(s.soltar(), "tcp");
}

class OuvinteTCP final : public Ouvinte {
 public:
  OuvinteTCP(base::Descritor fd, std::string endereco, std::uint16_t porta)
      : fd_(std::move(fd)),
        ev_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        endereco_(std::move(endereco)),
        porta_(porta) {}

  base::Resultado<FluxoPtr> aceitar() override {
    for (;;) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      int c = ::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c >= 0) {
        int um = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        // A server's side of a connection goes silent the same ways a client's does.
        vigiar(c, VigiaTCP{});
        return interno::fluxoDeSocket(c, "tcp");
      }
      int e = errno;
      if (e == EINTR || e == ECONNABORTED) continue;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        pollfd pf[2] = {{fd_.get(), POLLIN, 0}, {ev_.get(), POLLIN, 0}};
        ::poll(pf, ev_.valido() ? 2 : 1, -1);
        continue;
      }
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      return base::falha("accept tcp " + endereco_ + ": " + base::textoErrno(e));
    }
  }

  void fechar() override {
    if (fechado_.exchange(true)) return;
    // shutdown stops the listening at once (new dials are refused); the descriptor itself is
    // closed with the object, so an accepting thread never polls a reused number.
    ::shutdown(fd_.get(), SHUT_RDWR);
    std::uint64_t um = 1;
    [[maybe_unused]] auto r = ::write(ev_.get(), &um, sizeof um);
  }

  std::string endereco() const override { return endereco_; }
  std::uint16_t porta() const override { return porta_; }

 private:
  base::Descritor fd_;
  base::Descritor ev_;
  std::string endereco_;
  std::uint16_t porta_;
  std::atomic<bool> fechado_{false};
};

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
        primeiro =
            base::Erro(base::TipoErro::Prazo,
                       "dial tcp " + interno::textoEndereco(alvos[i]->ai_addr, alvos[i]->ai_addrlen) + ": i/o timeout");
      break;
    }
    auto parte = resta / static_cast<long>(alvos.size() - i);
    constexpr auto minimo = std::chrono::duration_cast<Relogio::duration>(2s);
    if (parte < minimo) parte = std::min<Relogio::duration>(resta, minimo);
    auto r = tentar(alvos[i], Relogio::now() + parte, vigia);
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
    std::string alvo = interno::textoEndereco(a->ai_addr, a->ai_addrlen);
    base::Descritor s(::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!s.valido()) {
      if (!primeiro) primeiro = base::Erro("listen tcp " + alvo + ": socket: " + base::textoErrno(errno));
      continue;
    }
    int um = 1, zero = 0;
    setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    if (a->ai_family == AF_INET6 && hp->first.empty())
      setsockopt(s.get(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    if (::bind(s.get(), a->ai_addr, a->ai_addrlen) != 0) {
      if (!primeiro) primeiro = base::Erro("listen tcp " + alvo + ": bind: " + base::textoErrno(errno));
      continue;
    }
    if (::listen(s.get(), SOMAXCONN) != 0) {
      if (!primeiro) primeiro = base::Erro("listen tcp " + alvo + ": listen: " + base::textoErrno(errno));
      continue;
    }
    sockaddr_storage ss{};
    socklen_t n = sizeof ss;
    getsockname(s.get(), reinterpret_cast<sockaddr*>(&ss), &n);
    std::uint16_t porta = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                                   : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    std::string texto = interno::textoEndereco(&ss, n);
    return std::unique_ptr<Ouvinte>(std::make_unique<OuvinteTCP>(std::move(s), texto, porta));
  }
  return base::falha(*primeiro);
}

}  // namespace rede

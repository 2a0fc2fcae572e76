#pragma once
// Two direct connections (direto::Conn) on loopback, joined through a relay that can drop,
// duplicate, reorder and delay datagrams; for the tests of the direct path and the stream
// contract every stream keeps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "direto/direto.hpp"

namespace testes {

using namespace std::chrono_literals;

inline direto::TokenSessao tokenTeste(std::uint8_t semente = 7) {
  direto::TokenSessao t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::uint8_t(semente + i * 13);
  return t;
}

inline rede::EnderecoUDP loopback(std::uint16_t porta) {
  return *rede::EnderecoUDP::resolver("127.0.0.1:" + std::to_string(porta));
}

inline std::unique_ptr<rede::SocketUDP> socketLivre() { return std::move(*rede::SocketUDP::abrir(0)); }

struct CondicoesRede {
  double perda = 0;           // share of datagrams dropped, each direction
  double duplicar = 0;        // share sent twice
  double reordenar = 0;       // share held back so that later ones overtake
  direto::Duracao atraso{0};  // fixed delay added to every datagram
  std::uint64_t semente = 1;
};

// Sits between two UDP endpoints on loopback: what A sends to portaA() goes to B from portaB(),
// and the other way round, dropped, duplicated, reordered and delayed as told.
class Retransmissor {
 public:
  Retransmissor(std::uint16_t portaDeA, std::uint16_t portaDeB, CondicoesRede c)
      : c_(c), aleatorio_(c.semente), parar_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    lado_[0] = abrir();
    lado_[1] = abrir();
    destino_[0] = enderecoV4(portaDeA);
    destino_[1] = enderecoV4(portaDeB);
    t_ = std::thread([this] { rodar(); });
  }
  ~Retransmissor() {
    std::uint64_t um = 1;
    [[maybe_unused]] auto r = ::write(parar_, &um, sizeof um);
    t_.join();
    ::close(lado_[0]);
    ::close(lado_[1]);
    ::close(parar_);
  }
  std::uint16_t portaA() const { return porta(lado_[0]); }  // where A sends
  std::uint16_t portaB() const { return porta(lado_[1]); }  // where B sends
  std::uint64_t descartados() const { return descartados_.load(); }

 private:
  struct Atrasado {
    std::chrono::steady_clock::time_point quando;
    std::uint64_t ordem;
    int lado;  // the socket it leaves by
    base::Bytes dados;
    bool operator>(const Atrasado& o) const { return quando != o.quando ? quando > o.quando : ordem > o.ordem; }
  };
  static int abrir() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a = enderecoV4(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int tam = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &tam, sizeof tam);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &tam, sizeof tam);
    return fd;
  }
  static sockaddr_in enderecoV4(std::uint16_t porta) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static std::uint16_t porta(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  bool sorte(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(aleatorio_) < p; }
  void sair(int lado, const std::uint8_t* d, std::size_t n) {
    ::sendto(lado_[lado], d, n, 0, reinterpret_cast<const sockaddr*>(&destino_[lado]), sizeof destino_[lado]);
  }
  void rodar() {
    std::priority_queue<Atrasado, std::vector<Atrasado>, std::greater<>> fila;
    std::uint64_t ordem = 0;
    std::uint8_t buf[4096];
    for (;;) {
      auto agora = std::chrono::steady_clock::now();
      while (!fila.empty() && fila.top().quando <= agora) {
        const auto& a = fila.top();
        sair(a.lado, a.dados.data(), a.dados.size());
        fila.pop();
      }
      int espera = -1;
      if (!fila.empty()) espera = int(std::chrono::ceil<std::chrono::milliseconds>(fila.top().quando - agora).count());
      pollfd pf[3] = {{lado_[0], POLLIN, 0}, {lado_[1], POLLIN, 0}, {parar_, POLLIN, 0}};
      if (::poll(pf, 3, espera) < 0) continue;
      if (pf[2].revents) return;
      for (int de = 0; de < 2; ++de) {
        if (!pf[de].revents) continue;
        const int para = 1 - de;  // from A's socket out of B's, and back
        for (int lidos = 0; lidos < 256; ++lidos) {
          sockaddr_in origem{};
          socklen_t tam = sizeof origem;
          auto n = ::recvfrom(lado_[de], buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&origem), &tam);
          if (n < 0) break;
          if (sorte(c_.perda)) {
            ++descartados_;
            continue;
          }
          int copias = sorte(c_.duplicar) ? 2 : 1;
          for (int k = 0; k < copias; ++k) {
            direto::Duracao atraso = c_.atraso;
            if (sorte(c_.reordenar)) atraso += 2ms;
            if (atraso == direto::Duracao::zero() && fila.empty())
              sair(para, buf, std::size_t(n));
            else
              fila.push({std::chrono::steady_clock::now() + atraso, ordem++, para, base::Bytes(buf, buf + n)});
          }
        }
      }
    }
  }

  CondicoesRede c_;
  std::mt19937_64 aleatorio_;
  int lado_[2] = {-1, -1};
  sockaddr_in destino_[2]{};
  int parar_;
  std::atomic<std::uint64_t> descartados_{0};
  std::thread t_;
};

// Two connections joined through a relay with the given conditions.
struct ParDireto {
  std::unique_ptr<Retransmissor> rede;
  std::unique_ptr<direto::Conn> a, b;
};
inline ParDireto ligar(CondicoesRede c, const direto::Tempo& relogio = direto::tempoReal(),
                       const direto::TokenSessao& token = tokenTeste()) {
  auto sa = socketLivre();
  auto sb = socketLivre();
  ParDireto p;
  p.rede = std::make_unique<Retransmissor>(sa->portaLocal(), sb->portaLocal(), c);
  p.a = direto::novaConn(std::move(sa), loopback(p.rede->portaA()), token, relogio).value();
  p.b = direto::novaConn(std::move(sb), loopback(p.rede->portaB()), token, relogio).value();
  return p;
}

}  // namespace testes

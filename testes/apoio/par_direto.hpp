#pragma once
// Two direct connections (direto::Conn) on loopback, joined through a relay that can drop,
// duplicate, reorder and delay datagrams; for the tests of the direct path and the stream
// contract every stream keeps.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "direto/direto.hpp"
#include "rede/udp.hpp"

namespace testes {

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
// and the other way round, dropped, duplicated, reordered and delayed as told. A thread per side
// receives; one more sends what is held back, when its time comes.
class Retransmissor {
 public:
  Retransmissor(std::uint16_t portaDeA, std::uint16_t portaDeB, CondicoesRede c);
  ~Retransmissor();
  Retransmissor(const Retransmissor&) = delete;
  Retransmissor& operator=(const Retransmissor&) = delete;
  std::uint16_t portaA() const { return lado_[0]->portaLocal(); }  // where A sends
  std::uint16_t portaB() const { return lado_[1]->portaLocal(); }  // where B sends
  std::uint64_t descartados() const { return descartados_.load(); }

 private:
  struct Atrasado {
    std::chrono::steady_clock::time_point quando;
    std::uint64_t ordem;
    int lado;  // the socket it leaves by
    base::Bytes dados;
    bool operator>(const Atrasado& o) const { return quando != o.quando ? quando > o.quando : ordem > o.ordem; }
  };
  bool sorte(double p);  // with mu_ held
  void receber(int de);
  void soltarAtrasados();

  CondicoesRede c_;
  std::unique_ptr<rede::SocketUDP> lado_[2];
  rede::EnderecoUDP destino_[2];
  std::atomic<std::uint64_t> descartados_{0};
  std::mutex mu_;  // guards what follows
  std::condition_variable cv_;
  std::mt19937_64 aleatorio_;
  std::priority_queue<Atrasado, std::vector<Atrasado>, std::greater<>> fila_;
  std::uint64_t ordem_ = 0;
  bool parar_ = false;
  std::thread t_[3];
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

// Two connections joined directly on loopback, with no relay: what the kernel can do for runs of
// datagrams (segmenting, grouping) is used, or with `simples` each datagram has a call of its own.
inline ParDireto ligarDireto(bool simples = false, const direto::TokenSessao& token = tokenTeste()) {
  auto sa = socketLivre();
  auto sb = socketLivre();
  if (simples) {
    sa->chamadasSimples();
    sb->chamadasSimples();
  }
  const auto pa = sa->portaLocal(), pb = sb->portaLocal();
  ParDireto p;
  p.a = direto::novaConn(std::move(sa), loopback(pb), token).value();
  p.b = direto::novaConn(std::move(sb), loopback(pa), token).value();
  return p;
}

}  // namespace testes

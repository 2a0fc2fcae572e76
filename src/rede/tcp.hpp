#pragma once
// TCP connections and listeners as Fluxo.
#include <chrono>
#include <memory>
#include <string>

#include "rede/fluxo.hpp"

namespace rede {

// How a dialled connection notices a peer that went silent. Once a session is up its deadlines
// are cleared, so without these a dead link would hold a blocked read or write for as long as the
// kernel retransmits (about 15 minutes). Keepalive probes cover an idle reader; the user timeout
// covers data that is never acknowledged, and (set alongside keepalive) also bounds the probes.
struct VigiaTCP {
  std::chrono::seconds ocioso{10};                // quiet time before the first probe
  std::chrono::seconds intervalo{5};              // between probes
  int sondas = 4;                                 // unanswered probes that end the connection
  std::chrono::milliseconds limiteEnvio{30'000};  // unacknowledged data (or probes) this long: the end
};

// Dials "host:porta" (IPv6 hosts in brackets) within `limite`.
// Errors use the platform's wording: "dial tcp ADDR: connect: connection refused",
// "dial tcp: lookup HOST: no such host", "dial tcp ADDR: i/o timeout" (kind Prazo).
// A peer that stops answering later ends reads and writes with "connection timed out" (`vigia`).
[[nodiscard]] base::Resultado<FluxoPtr> discar(const std::string& endereco, std::chrono::milliseconds limite,
                                               const VigiaTCP& vigia = {});

class Ouvinte {
 public:
  virtual ~Ouvinte() = default;
  // Blocks for the next connection; after fechar(), fails with Erro::fechado().
  [[nodiscard]] virtual base::Resultado<FluxoPtr> aceitar() = 0;
  virtual void fechar() = 0;
  virtual std::string endereco() const = 0;  // "127.0.0.1:port" actually bound
  virtual std::uint16_t porta() const = 0;
};

// Listens on "host:porta" (port 0: any free port).
[[nodiscard]] base::Resultado<std::unique_ptr<Ouvinte>> ouvir(const std::string& endereco);

}  // namespace rede

#pragma once
// TCP connections and listeners as Fluxo.
#include <chrono>
#include <memory>
#include <string>

#include "rede/fluxo.hpp"

namespace rede {

// Dials "host:porta" (IPv6 hosts in brackets) within `limite`.
// Errors use the platform's wording: "dial tcp ADDR: connect: connection refused",
// "dial tcp: lookup HOST: no such host", "dial tcp ADDR: i/o timeout" (kind Prazo).
[[nodiscard]] base::Resultado<FluxoPtr> discar(const std::string& endereco, std::chrono::milliseconds limite);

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

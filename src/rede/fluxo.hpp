#pragma once
// Fluxo: a byte stream with the semantics of a network connection.
//  - one reader and one writer may work at the same time; several writers are serialised by the caller;
//  - fechar() wakes a reader blocked in ler();
//  - deadlines are absolute instants of the monotonic clock, semPrazo meaning none; once passed,
//    reads (and writes) fail with Erro::prazo() until the deadline is moved.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/erro.hpp"

namespace rede {

using Relogio = std::chrono::steady_clock;
using Instante = Relogio::time_point;
inline constexpr Instante semPrazo{};

class Fluxo {
 public:
  virtual ~Fluxo() = default;
  Fluxo() = default;
  Fluxo(const Fluxo&) = delete;
  Fluxo& operator=(const Fluxo&) = delete;

  // Reads at least one byte (blocking) and at most destino.size(). End of stream: Erro::fim().
  [[nodiscard]] virtual base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) = 0;
  // Writes every byte or fails; the count is the bytes written before a failure.
  [[nodiscard]] virtual base::Resultado<std::size_t> escrever(base::Visao dados) = 0;
  // Closes the stream (and whatever it owns beneath). Idempotent.
  virtual void fechar() = 0;
  virtual void definirPrazo(Instante t) = 0;
  virtual void definirPrazoLeitura(Instante t) = 0;
  virtual void definirPrazoEscrita(Instante t) = 0;
  virtual std::string enderecoLocal() const = 0;
  virtual std::string enderecoRemoto() const = 0;
};

using FluxoPtr = std::unique_ptr<Fluxo>;

// Reads exactly destino.size() bytes. Nothing read before the end: Erro::fim();
// part of it read: Erro::fimInesperado(); any other error unchanged.
[[nodiscard]] base::Vazio lerCompleto(Fluxo& f, std::span<std::uint8_t> destino);

}  // namespace rede

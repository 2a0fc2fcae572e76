#pragma once
// The clock of the direct path. The program runs on the monotonic clock; tests drive their own,
// so that a 15 s silence or a 3 s backoff takes milliseconds of real time.
#include <condition_variable>
#include <mutex>

#include "rede/fluxo.hpp"

namespace direto {

using Duracao = std::chrono::nanoseconds;

class Tempo {
 public:
  virtual ~Tempo() = default;
  virtual rede::Instante agora() const = 0;
  // Waits on cv (lk held) until t on this clock or a notification. May return early; callers
  // look at the clock and their state again.
  virtual void esperar(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, rede::Instante t) const = 0;
  // The instant of the monotonic clock at which this clock will (about) show t; for the
  // deadlines of a socket, which waits in real time.
  virtual rede::Instante emTempoReal(rede::Instante t) const = 0;
};

// The monotonic clock.
const Tempo& tempoReal();

}  // namespace direto

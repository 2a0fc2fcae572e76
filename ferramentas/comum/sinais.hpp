#pragma once
// Clean shutdown on SIGINT/SIGTERM: the signals are blocked in every thread (call bloquearSinais()
// before starting any) and one thread waits for them with sigwait, so that the stop routine runs
// as ordinary code and may take locks, close sockets and join threads.
#include <pthread.h>
#include <signal.h>

#include <functional>
#include <thread>

namespace ferramentas {

inline sigset_t sinaisDeParada() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGUSR1);  // used only to wake the waiter when the program ends by itself
  return s;
}

inline void bloquearSinais() {
  sigset_t s = sinaisDeParada();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a peer closing mid-write must be an error value, not a death
}

// Runs `parar` once when SIGINT or SIGTERM arrives. The destructor (or encerrar) releases the
// waiting thread without calling `parar`.
class EsperaSinal {
 public:
  explicit EsperaSinal(std::function<void(int)> parar)
      : t_([this, parar = std::move(parar)] {
          sigset_t s = sinaisDeParada();
          int sinal = 0;
          while (sigwait(&s, &sinal) == 0) {
            if (sinal == SIGUSR1) return;
            parar(sinal);
            return;
          }
        }) {}
  ~EsperaSinal() { encerrar(); }
  EsperaSinal(const EsperaSinal&) = delete;
  EsperaSinal& operator=(const EsperaSinal&) = delete;

  void encerrar() {
    if (!t_.joinable()) return;
    pthread_kill(t_.native_handle(), SIGUSR1);
    t_.join();
  }

 private:
  std::thread t_;
};

}  // namespace ferramentas

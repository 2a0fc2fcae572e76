#pragma once
// Clean shutdown on a request to stop: SIGINT or SIGTERM on Linux, a console's Ctrl+C, Ctrl+Break,
// close, log-off or shut-down on Windows. The stop routine runs as ordinary code on a thread of
// its own, so that it may take locks, close sockets and join threads.
//
// Linux: the signals are blocked in every thread (call bloquearSinais() before starting any) and
// one thread waits for them with sigwait. Windows: the console's handler thread runs it; for the
// events after which Windows ends the process (close, log-off, shut-down), the handler returns
// only once the program has finished stopping, or when Windows's own time runs out.
#include <functional>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <pthread.h>
#include <signal.h>
#endif

namespace ferramentas {

#ifdef _WIN32

inline void bloquearSinais() {}

// Runs `parar` once when the console asks this process to stop. The destructor (or encerrar)
// takes the handler away without calling `parar`, and lets a waiting handler return.
class EsperaSinal {
 public:
  explicit EsperaSinal(std::function<void(int)> parar) {
    {
      std::lock_guard t(estado().mu);
      estado().parar = std::move(parar);
      estado().chamado = false;
      estado().encerrado = false;
    }
    ::SetConsoleCtrlHandler(&EsperaSinal::tratar, TRUE);
  }
  ~EsperaSinal() { encerrar(); }
  EsperaSinal(const EsperaSinal&) = delete;
  EsperaSinal& operator=(const EsperaSinal&) = delete;

  // Once it returns, `parar` is neither running nor will run.
  void encerrar() {
    std::unique_lock t(estado().mu);
    if (estado().encerrado) return;
    ::SetConsoleCtrlHandler(&EsperaSinal::tratar, FALSE);
    estado().cv.wait(t, [] { return !estado().emCurso; });
    estado().encerrado = true;
    estado().parar = nullptr;
    estado().cv.notify_all();
  }

 private:
  // One handler per process, so one state per process, alive until the process ends: a handler
  // thread may still be waking up in it after the owner is gone.
  struct Estado {
    std::mutex mu;
    std::condition_variable cv;
    std::function<void(int)> parar;
    bool chamado = false, emCurso = false, encerrado = false;
  };
  static Estado& estado() {
    static Estado e;
    return e;
  }

  static BOOL WINAPI tratar(DWORD evento) {
    std::unique_lock t(estado().mu);
    if (estado().encerrado) return FALSE;
    if (!estado().chamado) {
      estado().chamado = estado().emCurso = true;
      // The routine runs without the lock, which encerrar() takes; it waits for emCurso instead.
      auto parar = estado().parar;
      t.unlock();
      if (parar) parar(static_cast<int>(evento));
      t.lock();
      estado().emCurso = false;
      estado().cv.notify_all();
    }
    if (evento == CTRL_CLOSE_EVENT || evento == CTRL_LOGOFF_EVENT || evento == CTRL_SHUTDOWN_EVENT)
      estado().cv.wait(t, [] { return estado().encerrado; });
    return TRUE;
  }
};

#else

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

#endif

}  // namespace ferramentas

#pragma once
// What a connected stream socket's Fluxo is on every system: the deadlines, the closed flag, the
// reason a lost connection reports, the error texts, and the read and write loops around one
// system call at a time. posix/ and windows/ give the calls, the waits and the wake-ups.
// Internal to rede.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <string>

#include "rede/fluxo.hpp"

namespace rede::interno {

class FluxoSocketBase : public Fluxo {
 public:
  base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) final;
  base::Resultado<std::size_t> escrever(base::Visao dados) final;
  void fechar() final;
  void definirPrazo(Instante t) final;
  void definirPrazoLeitura(Instante t) final;
  void definirPrazoEscrita(Instante t) final;
  std::string enderecoLocal() const final { return local_; }
  std::string enderecoRemoto() const final { return remoto_; }

 protected:
  // `rede` names the network in error texts ("tcp", "unix").
  FluxoSocketBase(std::string rede, std::string local, std::string remoto);

  // One non-blocking system call: the bytes it moved (0 from receber: the peer ended), or -1
  // with the system's error code in `erro`.
  virtual long long receber(std::span<std::uint8_t> destino, int& erro) = 0;
  virtual long long enviar(base::Visao dados, int& erro) = 0;
  // Waits until the socket may be ready for this direction, the deadline passes, or the direction
  // is woken (fechar, a moved deadline); the loop then looks again.
  virtual void aguardarLeitura(Instante prazo) = 0;
  virtual void aguardarEscrita(Instante prazo) = 0;
  virtual void acordarLeitura() = 0;
  virtual void acordarEscrita() = 0;
  // Ends both directions and tells the peer. The socket itself is closed with the object, so a
  // thread still waiting never meets a handle the system has given to someone else.
  virtual void encerrar() = 0;
  // The code a lost connection reports for the system's own.
  virtual int comoPerda(int e) const { return e; }
  // A write refused because the connection is already gone: it reports the reason another call
  // was given, not its own.
  virtual bool jaPerdida(int) const { return false; }
  // The kernel has closed the connection on its own (no descriptor of ours did).
  virtual bool desfeita() const { return false; }

 private:
  using Rep = Instante::rep;
  static Instante lerPrazo(const std::atomic<Rep>& a) { return Instante(Instante::duration(a.load())); }
  static void guardar(std::atomic<Rep>& a, Instante t) { a.store(t.time_since_epoch().count()); }

  int anotarPerda(int e);
  int motivoDaPerda();
  base::Erro erroPrazo(const char* op) const;
  base::Erro erroOp(const char* op, int e) const;

  std::string rede_;
  std::string local_;
  std::string remoto_;
  std::atomic<bool> fechado_{false};
  std::mutex muPerda_;  // a leaf
  std::condition_variable cvPerda_;
  int perda_ = 0;  // the code that ended the connection, once one call has seen it
  std::atomic<Rep> prazoLer_{0};
  std::atomic<Rep> prazoEscrever_{0};
};

}  // namespace rede::interno

// A connected stream socket as a Fluxo, the same on every system; the calls are in posix/ and
// windows/.
#include "rede/fluxo_socket.hpp"

#include "base/errno.hpp"
#include "rede/socket.hpp"

namespace rede::interno {

namespace {

using namespace std::chrono_literals;

// How long one side waits for the other to share why the kernel tore the connection down: the
// side holding the reason publishes it as soon as its call returns.
constexpr auto esperaMotivo = 100ms;

}  // namespace

FluxoSocketBase::FluxoSocketBase(std::string rede, std::string local, std::string remoto)
    : rede_(std::move(rede)), local_(std::move(local)), remoto_(std::move(remoto)) {}

base::Resultado<std::size_t> FluxoSocketBase::ler(std::span<std::uint8_t> destino) {
  if (destino.empty()) return std::size_t{0};
  for (;;) {
    if (fechado_.load()) return base::falha(base::Erro::fechado());
    Instante prazo = lerPrazo(prazoLer_);
    if (prazo != semPrazo && Relogio::now() >= prazo) return base::falha(erroPrazo("read"));
    int e = 0;
    const long long n = receber(destino, e);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      // A connection the kernel gave up on reads as ended too; it is no clean end.
      if (motivoDaPerda() == erroTempoEsgotado) return base::falha(erroOp("read", erroTempoEsgotado));
      return base::falha(base::Erro::fim());
    }
    if (e == erroInterrompida) continue;
    if (bloquearia(e)) {
      aguardarLeitura(prazo);
      continue;
    }
    if (fechado_.load()) return base::falha(base::Erro::fechado());
    return base::falha(erroOp("read", anotarPerda(e)));
  }
}

base::Resultado<std::size_t> FluxoSocketBase::escrever(base::Visao dados) {
  std::size_t total = 0;
  while (total < dados.size()) {
    if (fechado_.load()) return base::falha(base::Erro::fechado());
    Instante prazo = lerPrazo(prazoEscrever_);
    if (prazo != semPrazo && Relogio::now() >= prazo) return base::falha(erroPrazo("write"));
    int e = 0;
    const long long n = enviar(dados.subspan(total), e);
    if (n >= 0) {
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (e == erroInterrompida) continue;
    if (bloquearia(e)) {
      aguardarEscrita(prazo);
      continue;
    }
    if (fechado_.load()) return base::falha(base::Erro::fechado());
    if (jaPerdida(e)) {
      if (int motivo = motivoDaPerda()) e = motivo;
    } else {
      e = anotarPerda(e);
    }
    return base::falha(erroOp("write", e));
  }
  return total;
}

void FluxoSocketBase::fechar() {
  if (fechado_.exchange(true)) return;
  // Ending the socket wakes a thread waiting on it and tells the peer; the wake-ups cover a thread
  // that is between its check of the flag and its wait.
  encerrar();
  acordarLeitura();
  acordarEscrita();
}

void FluxoSocketBase::definirPrazo(Instante t) {
  guardar(prazoLer_, t);
  guardar(prazoEscrever_, t);
  acordarLeitura();
  acordarEscrita();
}

void FluxoSocketBase::definirPrazoLeitura(Instante t) {
  guardar(prazoLer_, t);
  acordarLeitura();
}

void FluxoSocketBase::definirPrazoEscrita(Instante t) {
  guardar(prazoEscrever_, t);
  acordarEscrita();
}

// The system hands the error that ended a connection (a timeout, a reset) to one call only; the
// reader and the writer must both report it, not a clean end or a broken pipe. Gives the code to
// report.
int FluxoSocketBase::anotarPerda(int e) {
  e = comoPerda(e);
  {
    std::lock_guard l(muPerda_);
    if (perda_ == 0) perda_ = e;
  }
  cvPerda_.notify_all();
  return e;
}

// The reason another call was given, when the connection was torn down beneath us rather than
// ended by the peer; 0 when there is none.
int FluxoSocketBase::motivoDaPerda() {
  std::unique_lock l(muPerda_);
  if (perda_ != 0 || !desfeita()) return perda_;
  cvPerda_.wait_for(l, esperaMotivo, [&] { return perda_ != 0; });
  return perda_;
}

base::Erro FluxoSocketBase::erroPrazo(const char* op) const {
  return {base::TipoErro::Prazo, std::string(op) + " " + rede_ + " " + local_ + "->" + remoto_ + ": i/o timeout"};
}

base::Erro FluxoSocketBase::erroOp(const char* op, int e) const {
  return base::Erro(std::string(op) + " " + rede_ + " " + local_ + "->" + remoto_ + ": " + base::textoErrno(e));
}

}  // namespace rede::interno

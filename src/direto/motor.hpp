#pragma once
// The protocol state of one direct connection: numbering, acknowledgment, retransmission,
// congestion window and the in-order receive buffer. No threads, no lock, no socket: Conn holds
// its mutex around every call and passes the time in, so that tests can drive it step by step.
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "direto/datagrama.hpp"
#include "direto/tempo.hpp"

namespace direto {

using namespace std::chrono_literals;

inline constexpr std::size_t maxDados = 1150;      // payload per data datagram: fits common paths unfragmented
inline constexpr std::size_t maxFila = 4'194'304;  // bytes a writer may have queued or in flight
inline constexpr double janelaInicial = 32;
inline constexpr double limiarInicial = 4096;
inline constexpr double janelaMaxima = 4096;
inline constexpr double pisoJanela = 8;  // floor of window and threshold after a loss
inline constexpr double fatorReducao = 0.7;
inline constexpr Duracao srttInicial = 100ms;
inline constexpr Duracao rtoInicial = 300ms;
inline constexpr Duracao folgaRto = 50ms;    // rto = 2 × srtt + folgaRto
inline constexpr Duracao tetoBackoff = 3s;   // rto doubles only while below this
inline constexpr Duracao folgaRapida = 2ms;  // fast retransmission: older than srtt + srtt/4 + this
inline constexpr int limiteRapida = 3;       // later packets acknowledged above a hole
inline constexpr Duracao periodoVigia = 10ms;
inline constexpr Duracao intervaloVivo = 1s;            // keepalive after this long without sending
inline constexpr Duracao semResposta = 15s;             // liveness limit
inline constexpr std::uint32_t janelaRecibo = 8192;     // data this far ahead of esperado is dropped
inline constexpr std::size_t maxRecebido = 16'777'216;  // unread bytes beyond which data is dropped
inline constexpr int buffersSocket = 4'194'304;
inline constexpr int finsAoFechar = 3;
inline constexpr int bitsMapa = 64;

// Slots of the send ring. (voo + fila) stays at or below maxFila / maxDados + 1 = 3648 packets and
// selectively acknowledged holes lie within 64 of base, so 4096 slots indexed by seq never collide;
// the writer waits should that ever fail.
inline constexpr std::uint32_t capacidadeEnvio = 4096;

class Saida {
 public:
  virtual ~Saida() = default;
  // Sends one datagram to the peer; errors are ignored.
  virtual void enviar(base::Visao datagrama) = 0;
  // Room for the next datagram (tamanhoBuffer bytes), which the caller builds in place and then
  // sends with enviarMontado(its length), before anything else is sent: where datagrams wait in a
  // batch, they are built where they wait. By default a buffer of the Saida's own.
  virtual std::span<std::uint8_t> montar() { return proprio_; }
  virtual void enviarMontado(std::size_t n) { enviar(base::Visao(proprio_.data(), n)); }

 private:
  std::array<std::uint8_t, tamanhoBuffer> proprio_{};
};

struct Pacote {
  enum Estado : std::uint8_t { Livre, NaFila, EmVoo };
  std::uint32_t seq = 0;
  base::Bytes dados;  // empty while the slot is free: its buffer is back in the motor's pool
  rede::Instante enviado{};
  std::uint32_t vezes = 0;
  Estado estado = Livre;
};

struct Estatisticas {
  std::uint64_t reenvios = 0;
  std::uint64_t vigias = 0;  // watchdog ticks run
  double janela = 0, limiar = 0;
  Duracao srtt{}, rto{};
  std::uint32_t prox = 0, base = 0, esperado = 0;
  std::size_t emVoo = 0, naFila = 0, guardados = 0, naoLidos = 0;
  std::size_t buffers = 0;  // payload buffers the motor owns, in use or pooled
};

class Motor {
 public:
  Motor(Saida& saida, const TokenSessao& token, rede::Instante criado);
  Motor(const Motor&) = delete;
  Motor& operator=(const Motor&) = delete;

  // Send side.
  bool cheio() const;                                         // a writer must wait
  void enfileirar(base::Visao pedaco, rede::Instante agora);  // at most maxDados bytes
  void enviarPacote(std::uint8_t tipo, base::Visao corpo, rede::Instante agora);
  void enviarDados(Pacote& p, rede::Instante agora);
  void despachar(rede::Instante agora);
  void perda(rede::Instante agora);
  void recibo(std::uint32_t proximo, std::uint64_t mapa, rede::Instante agora);

  // Receive side. chegou tells whether in-order data became readable.
  bool chegou(std::uint32_t seq, base::Visao dados, rede::Instante agora);
  struct Efeito {
    bool legivel = false;  // recebidos grew
    bool espaco = false;   // an acknowledgment was taken: room for writers
    bool fim = false;      // the peer ended
  };
  // One datagram from the peer, already checked for token and sender.
  Efeito receber(std::uint8_t tipo, base::Visao corpo, rede::Instante agora);

  // One watchdog tick: timeouts, backoff, dispatch, keepalive. Gives the silence of the peer.
  Duracao vigiar(rede::Instante agora);
  // How long data in flight has gone without any of it being acknowledged; zero with nothing in
  // flight. A peer that still sends keepalives but takes none of our data is as gone as a silent one.
  Duracao semAvanco(rede::Instante agora) const;

  std::size_t naoLidos() const { return recebidos_.tamanho(); }
  std::size_t ler(std::span<std::uint8_t> destino) { return recebidos_.tirar(destino); }

  Estatisticas estatisticas() const;
  // Starts both directions' numbering elsewhere than 0, for tests of the wrap.
  void comecarEm(std::uint32_t envio, std::uint32_t recebo);

 private:
  // In-order bytes not yet read: a ring that grows when full, so that a byte is copied in once
  // and out once however far behind the reader is.
  class FilaBytes {
   public:
    std::size_t tamanho() const { return n_; }
    void por(base::Visao b);
    std::size_t tirar(std::span<std::uint8_t> destino);

   private:
    base::Bytes buf_;
    std::size_t ini_ = 0, n_ = 0;  // n_ bytes from ini_, wrapping at the end of buf_
  };
  struct Guardado {
    std::uint32_t seq = 0;
    bool ocupado = false;
    base::Bytes dados;
  };

  Pacote& slot(std::uint32_t seq) { return anel_[seq & (capacidadeEnvio - 1)]; }
  Pacote* emVoo(std::uint32_t seq);
  void reconhecer(std::uint32_t seq, rede::Instante agora);
  Guardado* guardado(std::uint32_t seq);
  void enviarRecibo(rede::Instante agora);
  base::Bytes tomarBuffer();
  void devolver(base::Bytes& dados);

  Saida& saida_;
  TokenSessao token_;

  std::uint32_t prox_ = 0;        // next number for outgoing data
  std::uint32_t inicioFila_ = 0;  // first number not yet sent: fila is [inicioFila_, prox_)
  std::uint32_t base_ = 0;
  std::vector<Pacote> anel_;
  std::size_t emVoo_ = 0;
  double janela_ = janelaInicial;
  double limiar_ = limiarInicial;
  Duracao srtt_ = srttInicial;
  Duracao rto_ = rtoInicial;
  rede::Instante ultimoAvanco_{};  // an acknowledgment freed a packet, or the flight began
  rede::Instante ultimaPerda_{};
  rede::Instante ultimoEnvio_{};
  std::uint64_t reenvios_ = 0;
  std::uint64_t vigias_ = 0;

  std::uint32_t esperado_ = 0;
  std::vector<Guardado> guardados_;  // janelaRecibo slots, by seq
  std::size_t nGuardados_ = 0;
  FilaBytes recebidos_;
  rede::Instante ultimoVisto_;

  // Payload buffers of packets acknowledged or read, for the next packet queued or held. The
  // memory follows the most packets ever in use at once, not every slot the numbering has passed
  // through: a long session's rings would otherwise fill with buffers one slot at a time.
  std::vector<base::Bytes> livres_;
  std::size_t buffers_ = 0;
};

}  // namespace direto

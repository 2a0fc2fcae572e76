#pragma once
// Conn: a reliable, ordered, congestion-controlled byte stream over one UDP socket and one peer.
// It is a rede::Fluxo, so TLS runs over it as over TCP:
//   ler = Read, escrever = Write, fechar = Close, definirPrazo* = SetDeadline/SetReadDeadline/
//   SetWriteDeadline, enderecoRemoto = RemoteAddr, enderecoLocal = LocalAddr.
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "direto/datagrama.hpp"
#include "direto/motor.hpp"
#include "direto/tempo.hpp"
#include "rede/udp.hpp"

namespace direto {

inline const std::string textoCaiu = "conexão direta caiu (sem resposta do outro lado)";
inline const std::string textoFechada = "conexão direta fechada";

// Asks for 4 MiB socket buffers each way; refusals are ignored.
void ampliar(rede::SocketUDP& s);

class Conn final : public rede::Fluxo {
 public:
  ~Conn() override;  // closes, then waits for its receive task and watchdog

  [[nodiscard]] base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override;
  [[nodiscard]] base::Resultado<std::size_t> escrever(base::Visao dados) override;
  void fechar() override;
  void definirPrazo(rede::Instante t) override;
  void definirPrazoLeitura(rede::Instante t) override;
  void definirPrazoEscrita(rede::Instante t) override;
  std::string enderecoLocal() const override;
  std::string enderecoRemoto() const override;

  const rede::EnderecoUDP& par() const { return par_; }
  Estatisticas estatisticas() const;
  // The terminal error, if the connection has ended.
  std::optional<base::Erro> terminal() const;

 private:
  friend base::Resultado<std::unique_ptr<Conn>> novaConn(std::unique_ptr<rede::SocketUDP>, rede::EnderecoUDP,
                                                         const TokenSessao&, const Tempo&,
                                                         std::optional<std::pair<std::uint32_t, std::uint32_t>>);
  // Sends at once, or, while a batch is open, keeps the datagrams in order and sends them with
  // few system calls when it closes (a burst of acknowledgments, a window's worth of data).
  // Used with mu_ held only, and closed before mu_ is let go, so every datagram still leaves with
  // the mutex held and none waits in a batch while another thread holds it.
  class Envio final : public Saida {
   public:
    Envio(rede::SocketUDP& s, const rede::EnderecoUDP& par) : s_(s), par_(par) {}
    void enviar(base::Visao d) override;
    std::span<std::uint8_t> montar() override;
    void enviarMontado(std::size_t n) override;
    void abrirLote() { emLote_ = true; }
    void fecharLote() {
      despejar();
      emLote_ = false;
    }

   private:
    void despejar();
    static constexpr std::size_t maxLote = 256;
    rede::SocketUDP& s_;
    const rede::EnderecoUDP& par_;
    bool emLote_ = false;
    std::size_t n_ = 0;
    // Left uninitialised: a page is touched only once a batch grows that deep.
    std::array<std::uint8_t, tamanhoBuffer> unico_;  // a datagram built outside a batch
    std::array<std::array<std::uint8_t, tamanhoBuffer>, maxLote> dados_;
    std::array<base::Visao, maxLote> visoes_{};
  };
  // Opens a batch for the life of a scope that holds mu_.
  class Lote {
   public:
    explicit Lote(Envio& e) : e_(e) { e_.abrirLote(); }
    ~Lote() { e_.fecharLote(); }
    Lote(const Lote&) = delete;
    Lote& operator=(const Lote&) = delete;

   private:
    Envio& e_;
  };

  Conn(std::unique_ptr<rede::SocketUDP> pc, rede::EnderecoUDP par, const TokenSessao& token, const Tempo& relogio);
  void receber();
  void vigiar();
  void encerrar(const base::Erro& e);
  // With mu_ held: whether a deadline has passed on this connection's clock; waits on cond_ until
  // a notification or the deadline, if there is one.
  bool passou(rede::Instante prazo) const;
  void esperarAte(std::unique_lock<std::mutex>& lk, rede::Instante prazo);

  std::unique_ptr<rede::SocketUDP> pc_;
  const rede::EnderecoUDP par_;
  const TokenSessao token_;
  const Tempo& relogio_;
  Envio envio_;
  const rede::Instante criado_;

  mutable std::mutex mu_;
  std::condition_variable cond_;       // readable data, room for writers, the end, deadlines
  std::condition_variable condVigia_;  // wakes the watchdog early only to end it
  std::optional<base::Erro> fechado_;
  Motor motor_;
  rede::Instante prazoLeitura_ = rede::semPrazo;
  rede::Instante prazoEscrita_ = rede::semPrazo;

  std::thread tReceber_, tVigiar_;
};

// A connection over `pc` to `par`; starts its receive task and its watchdog (a thread that cannot
// start is an error). `inicio` starts the sequence numbers of both directions elsewhere than 0
// (tests of the wrap).
[[nodiscard]] base::Resultado<std::unique_ptr<Conn>> novaConn(
    std::unique_ptr<rede::SocketUDP> pc, rede::EnderecoUDP par, const TokenSessao& token,
    const Tempo& relogio = tempoReal(), std::optional<std::pair<std::uint32_t, std::uint32_t>> inicio = std::nullopt);

}  // namespace direto

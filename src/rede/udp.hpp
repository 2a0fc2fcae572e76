#pragma once
// UDP sockets and addresses for the direct path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rede/fluxo.hpp"

struct sockaddr;  // the system's socket address, complete in its socket headers

namespace rede {

class EnderecoUDP {
 public:
  EnderecoUDP() = default;
  EnderecoUDP(const sockaddr* sa, std::size_t n);
  // "host:porta" resolved as UDP; errors like "lookup HOST: no such host".
  [[nodiscard]] static base::Resultado<EnderecoUDP> resolver(const std::string& hostPorta);
  // The same for an address given as numbers (an IP and a port): never asks a name server, so a
  // peer's text can neither stall the caller nor reach the network.
  [[nodiscard]] static base::Resultado<EnderecoUDP> numerico(const std::string& hostPorta);

  bool vazio() const { return tamanho_ == 0; }
  std::uint16_t porta() const;
  std::string texto() const;  // "1.2.3.4:5" or "[2001:db8::1]:5"
  const sockaddr* sa() const { return reinterpret_cast<const sockaddr*>(ss_); }
  unsigned tamanho() const { return tamanho_; }
  // Both present, same port, equal IPs; an IPv4 address equals its IPv4-mapped IPv6 form.
  friend bool mesmoEndereco(const EnderecoUDP& a, const EnderecoUDP& b);

 private:
  // Room and alignment for any socket address (the size of the system's sockaddr_storage).
  static constexpr std::size_t capacidade = 128;
  alignas(8) unsigned char ss_[capacidade] = {};
  unsigned tamanho_ = 0;
};

class SocketUDP {
 public:
  // One dual-stack socket on all local addresses ("[::]:0" style); porta 0 lets the system choose.
  [[nodiscard]] static base::Resultado<std::unique_ptr<SocketUDP>> abrir(std::uint16_t porta = 0);
  // A socket on one local address only, in that address's family.
  [[nodiscard]] static base::Resultado<std::unique_ptr<SocketUDP>> abrirEm(const EnderecoUDP& local);
  ~SocketUDP();
  SocketUDP(const SocketUDP&) = delete;
  SocketUDP& operator=(const SocketUDP&) = delete;

  [[nodiscard]] base::Resultado<std::size_t> enviar(base::Visao dados, const EnderecoUDP& para);
  // Sends every datagram to `para`, many to a system call where the system can (one each on
  // Windows); gives how many were sent before an error.
  [[nodiscard]] base::Resultado<std::size_t> enviarVarios(std::span<const base::Visao> datagramas,
                                                          const EnderecoUDP& para);
  // Blocks until a datagram, the read deadline (Erro::prazo()) or fechar() (Erro::fechado()).
  [[nodiscard]] base::Resultado<std::size_t> receber(std::span<std::uint8_t> destino, EnderecoUDP& de);

  // One slot of a batch read: the caller's buffer, then the length taken (cut to the buffer, as a
  // datagram read does) and the sender. A slot holds one datagram, or after agrupar() possibly a
  // run of them from one sender, one after another: each `segmento` bytes but the last, which may
  // be shorter.
  struct Recebido {
    std::span<std::uint8_t> buffer;
    std::size_t tamanho = 0;
    EnderecoUDP de;
    std::size_t segmento = 0;  // tamanho for a single datagram

    std::size_t datagramas() const { return segmento == 0 ? 1 : (tamanho + segmento - 1) / segmento; }
    base::Visao datagrama(std::size_t i) const {
      const std::size_t ini = i * segmento;
      return base::Visao(buffer.data() + ini, std::min(segmento, tamanho - ini));
    }
  };
  // Blocks as receber() does for the first datagram, then also takes those already waiting, up to
  // one slot each, in one system call where the system can; gives how many slots were filled.
  [[nodiscard]] base::Resultado<std::size_t> receberVarios(std::span<Recebido> lote);

  // Room each slot needs once the system may group datagrams: a message of the largest size.
  static constexpr std::size_t tamanhoAgrupado = 65536;
  // Lets the system hand a run of datagrams from one sender in one slot of receberVarios, where
  // it can (on Linux, UDP GRO); from then on every slot must hold tamanhoAgrupado bytes. Gives
  // whether the system groups. Call it before the socket is read.
  bool agrupar();
  // From now on each datagram leaves in a message of its own and arrives in a slot of its own:
  // the calls of a system that neither segments nor groups, kept for tests and measurements.
  void chamadasSimples();
  void definirPrazoLeitura(Instante t);
  void fechar();  // wakes a blocked receiver; idempotent
  std::uint16_t portaLocal() const;
  std::string enderecoLocal() const;
  // Asks for send and receive buffers of `bytes` each; refusals are ignored.
  void ampliar(int bytes);

 private:
  SocketUDP() = default;
  // The address the socket is bound to; empty when closed or unknown. Each system's side.
  EnderecoUDP local() const;
  struct Estado;
  std::unique_ptr<Estado> e_;
};

// One address of an interface that is up.
struct EnderecoInterface {
  std::string nome;  // the interface's name ("eth0"; on Windows its friendly name, "Ethernet")
  std::string ip;    // canonical text, no zone
  bool ipv6 = false;
  bool loopback = false;  // the interface is a loopback interface
  bool comMascara = false;
};
[[nodiscard]] base::Resultado<std::vector<EnderecoInterface>> enderecosDasInterfaces();

}  // namespace rede

#pragma once
// Encontrar: the rendezvous through the server's UDP port and the hole punching between the two
// sides, ending in a Conn over the same socket.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "direto/conn.hpp"
#include "direto/datagrama.hpp"

namespace direto {

inline const std::string textoTokenInvalido = "token inválido";
inline const std::string textoServidorMudo = "o servidor não respondeu ao encontro (porta UDP fechada?)";
inline const std::string textoSemCaminho = "o caminho direto não abriu (NAT não permite)";
inline constexpr Duracao passoEncontro = 100ms;  // between send steps
// The most candidates taken from the server's list: the peer's local addresses and its public one.
inline constexpr std::size_t maximoCandidatos = maxEnderecosLocais + 1;
// The most lines of that list looked at.
inline constexpr int maximoLinhasPar = 64;

// Where a search sends its datagrams.
class Destino {
 public:
  virtual ~Destino() = default;
  virtual void enviar(base::Visao datagrama, const rede::EnderecoUDP& para) = 0;  // errors ignored
};

// The state of one search, apart from its socket and its loop.
class Busca {
 public:
  using Resolvedor = std::function<base::Resultado<rede::EnderecoUDP>(const std::string&)>;
  Busca(const TokenSessao& token, std::uint8_t papel, rede::EnderecoUDP servidor,
        const std::vector<std::string>& locais, rede::Instante agora,
        Resolvedor resolver = rede::EnderecoUDP::numerico);

  // The send step, when it is due.
  void enviar(rede::Instante agora, Destino& saida);
  // One received datagram. Gives the peer when the search has ended in a connection.
  std::optional<rede::EnderecoUDP> tratar(base::Visao datagrama, const rede::EnderecoUDP& de, rede::Instante agora,
                                          Destino& saida);

  rede::Instante proximoEnvio() const { return proximoEnvio_; }
  bool temCandidatos() const { return candidatos_.has_value(); }
  const std::vector<rede::EnderecoUDP>* candidatos() const { return candidatos_ ? &*candidatos_ : nullptr; }
  const rede::EnderecoUDP& escolhido() const { return escolhido_; }
  const base::Bytes& registro() const { return registro_; }

 private:
  TokenSessao token_;
  std::uint8_t papel_;
  rede::EnderecoUDP servidor_;
  base::Bytes registro_, sonda_, confirmar_, confirmado_;
  Resolvedor resolver_;
  rede::Instante proximoEnvio_;
  rede::EnderecoUDP escolhido_;  // empty while unset
  std::optional<std::vector<rede::EnderecoUDP>> candidatos_;
};

// Finds the other side holding the same token through the server `servidor` ("host:porta") within
// `prazo`; `papel` is PapelVisualizador or PapelAgente.
[[nodiscard]] base::Resultado<std::unique_ptr<Conn>> Encontrar(const std::string& servidor,
                                                               const std::string& tokenTexto, std::uint8_t papel,
                                                               Duracao prazo, const Tempo& relogio = tempoReal());

}  // namespace direto

#pragma once
// The datagrams of the direct path: one type letter, the 16-byte session token, a body.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "rede/udp.hpp"

namespace direto {

using TokenSessao = std::array<std::uint8_t, 16>;

// Type letters. Rendezvous:
inline constexpr std::uint8_t PacoteRegistro = 'R';    // peer to server: role, local addresses
inline constexpr std::uint8_t PacotePar = 'P';         // server to peer: the other side's candidates
inline constexpr std::uint8_t PacoteSonda = 'S';       // peer to peer: the sender's role
inline constexpr std::uint8_t PacoteConfirmar = 'C';   // viewer to agent
inline constexpr std::uint8_t PacoteConfirmado = 'K';  // agent to viewer
// Connection:
inline constexpr std::uint8_t PacoteDados = 'D';   // seq (4 bytes BE), payload
inline constexpr std::uint8_t PacoteRecibo = 'A';  // next expected (4 bytes BE), 64-bit map (BE)
inline constexpr std::uint8_t PacoteVivo = 'V';    // keepalive
inline constexpr std::uint8_t PacoteFim = 'F';     // end of stream

inline constexpr std::uint8_t PapelVisualizador = 'V';
inline constexpr std::uint8_t PapelAgente = 'A';

inline constexpr std::size_t cabecalho = 17;        // type + token
inline constexpr std::size_t tamanhoBuffer = 2048;  // every receive buffer of the direct path
inline constexpr std::size_t corpoRecibo = 12;      // bytes of an acknowledgment that count

struct Datagrama {
  std::uint8_t tipo = 0;
  std::span<const std::uint8_t, 16> token;
  base::Visao corpo;
};

// Splits a received datagram; nothing for one shorter than the header.
std::optional<Datagrama> Ler(base::Visao datagrama);
bool mesmoToken(const Datagrama& d, const TokenSessao& t);

base::Bytes montar(std::uint8_t tipo, const TokenSessao& token, base::Visao corpo);
// The same into a caller's buffer (at least cabecalho + corpo.size() bytes); gives the length.
std::size_t montarEm(std::span<std::uint8_t> destino, std::uint8_t tipo, const TokenSessao& token, base::Visao corpo);

// Token text: even-length hexadecimal of at least 16 bytes; only the first 16 bytes count.
std::optional<TokenSessao> Token(std::string_view texto);

// The registration datagram: role byte, then the local addresses joined by line feeds.
base::Bytes Registro(const TokenSessao& token, std::uint8_t papel, const std::vector<std::string>& locais);

inline constexpr std::size_t maxEnderecosLocais = 8;
// "ip:porta" of this host's usable addresses (up, not loopback, not link-local), at most 8.
std::vector<std::string> enderecosLocais(std::uint16_t porta);
// The same choice over a given interface listing.
std::vector<std::string> enderecosLocais(std::uint16_t porta, const std::vector<rede::EnderecoInterface>& lista);

// Big-endian helpers shared by the connection and its tests.
inline void poe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24), p[1] = std::uint8_t(v >> 16), p[2] = std::uint8_t(v >> 8), p[3] = std::uint8_t(v);
}
inline std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline void poe64(std::uint8_t* p, std::uint64_t v) {
  poe32(p, std::uint32_t(v >> 32));
  poe32(p + 4, std::uint32_t(v));
}
inline std::uint64_t le64(const std::uint8_t* p) { return std::uint64_t(le32(p)) << 32 | le32(p + 4); }

}  // namespace direto

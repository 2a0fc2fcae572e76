#pragma once
// The message catalogue: type codes, mode bytes, pointer actions and key flags.
#include <cstdint>
#include <string>

namespace protocolo {

inline constexpr std::uint8_t TipoOlaAgente = 1;  // our agent's control hello (server-side)
inline constexpr std::uint8_t TipoOlaVisualizador = 2;
inline constexpr std::uint8_t TipoEntrarSessao = 3;  // our agent's session leg (server-side)
inline constexpr std::uint8_t TipoAbrirSessao = 4;   // server to agent: open a session leg
inline constexpr std::uint8_t TipoOK = 5;
inline constexpr std::uint8_t TipoErro = 6;
inline constexpr std::uint8_t TipoPing = 7;
inline constexpr std::uint8_t TipoPong = 8;
inline constexpr std::uint8_t TipoSenha = 9;
inline constexpr std::uint8_t TipoQuadro = 10;
inline constexpr std::uint8_t TipoMouse = 11;
inline constexpr std::uint8_t TipoTecla = 12;
inline constexpr std::uint8_t TipoDesafio = 13;
inline constexpr std::uint8_t TipoTexto = 14;
inline constexpr std::uint8_t TipoConta = 15;
inline constexpr std::uint8_t TipoCaminho = 16;
inline constexpr std::uint8_t TipoFimSessao = 17;

inline constexpr std::uint8_t ModoSenhaComputador = 0;
inline constexpr std::uint8_t ModoConta = 1;

inline constexpr std::uint8_t MouseMover = 0;
inline constexpr std::uint8_t MouseEsquerdoDesce = 1;
inline constexpr std::uint8_t MouseEsquerdoSobe = 2;
inline constexpr std::uint8_t MouseDireitoDesce = 3;
inline constexpr std::uint8_t MouseDireitoSobe = 4;
inline constexpr std::uint8_t MouseMeioDesce = 5;
inline constexpr std::uint8_t MouseMeioSobe = 6;
inline constexpr std::uint8_t MouseRoda = 7;

inline constexpr std::uint8_t TeclaPressionada = 1;
inline constexpr std::uint8_t TeclaEstendida = 2;

// Default server, fixed at build time (CMake cache SERVIDOR_PADRAO).
inline const std::string ServidorPadrao = SERVIDOR_PADRAO;

}  // namespace protocolo

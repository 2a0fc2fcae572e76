#pragma once
// The session window: the remote screen stretched over a window, every pointer and key event
// sent to the agent.
#include <string>

#include "visualizador/janelas/sessao/quadro.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

inline constexpr const char* sufixoDesconectado = " (desconectado)";
inline constexpr int larguraJanela = 1280;  // outer size, not scaled by DPI
inline constexpr int alturaJanela = 760;

// The title once the session has ended.
std::string tituloDesconectado(const std::string& titulo);

// Opens the window on this thread, which must be the one that runs the window system, receives
// frames into `q` on a thread of its own, sends input from another, and returns 0 when the window
// is closed. The session is closed before returning, so that both threads are over by then.
// Without a display: 1, having opened nothing (the error is logged); the session stays open.
int janela(conexao& sessao, quadro& q, const std::string& titulo);

}  // namespace visualizador

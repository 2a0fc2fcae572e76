#pragma once
// A session of this build's viewer with an agent of its own, on a Wayland desktop of its own: what
// the Wayland tests of the session window start from, and what they read back from the agent.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comum/wayland.hpp"
#include "protocolo/mensagens.hpp"

namespace testes {

// (vk, flags) of a key the agent received.
using Tecla = std::pair<int, int>;

struct SessaoSway {
  explicit SessaoSway(const std::string& backend = "wayland", testes::Sway::Opcoes opcoes = {})
      : sway(std::move(opcoes)), ag(srv.endereco(), {"-largura", "640", "-altura", "400", "-qps", "2"}) {
    v = sway.iniciar(BINARIO_VISUALIZADOR, {"-servidor", srv.endereco(), "-id", ag.id(), "-sem-direto"},
                     {{"GDK_BACKEND", backend}, {"TAVELQUIMORA_SENHA", ag.senha()}}, log());
    janela = sway.esperarJanela("\\(pelo servidor\\)$");
  }
  std::string log() const { return sway.pasta() / "visualizador.log"; }
  std::string porque() const { return testes::lerArquivo(log()) + testes::lerArquivo(sway.log()); }

  // The wheel's deltas the agent has received.
  std::vector<int> rodas() const {
    std::vector<int> v;
    for (const auto& j : ag.entradas())
      if (j.value("tipo", "") == "mouse" && j.value("acao", -1) == protocolo::MouseRoda)
        v.push_back(j.value("roda", 0));
    return v;
  }

  // The keys the agent received after its first `desde` events.
  std::vector<Tecla> teclas(std::size_t desde = 0) const {
    std::vector<Tecla> t;
    std::size_t i = 0;
    for (const auto& j : ag.entradas())
      if (i++ >= desde && j.value("tipo", "") == "tecla") t.emplace_back(j.value("vk", -1), j.value("flags", -1));
    return t;
  }
  // The pointer over the window, which has the focus, until its keys reach the agent (Shift,
  // pressed and released); the number of events the agent had by then, or 0 if none came.
  std::size_t focar() const {
    const auto c = sway.atual(*janela).value_or(*janela).cliente();
    sway.moverPonteiro(c.x + c.largura / 2, c.y + c.altura / 2);
    const bool chegou = testes::repetirAte([&] { sway.teclar({"tecla:Shift_L"}); },
                                           [&] {
                                             auto t = teclas();
                                             return !t.empty() && t.back() == Tecla{0x10, 0};
                                           },
                                           60s, 1s);
    return chegou ? ag.entradas().size() : 0;
  }
  // The keys after `desde`, once there are n (or the wait is over).
  std::vector<Tecla> teclasDepois(std::size_t desde, std::size_t n) const {
    std::vector<Tecla> t;
    testes::esperarAte([&] { return (t = teclas(desde)).size() >= n; });
    return t;
  }

  testes::Sway sway;
  testes::ServidorTeste srv;
  testes::AgenteTeste ag;
  testes::Processo v;
  std::optional<testes::JanelaWayland> janela;
};

// Empty when the desktop, its XWayland when asked, these programs, the server and the agent are
// all there; else why not, for the test's skip.
inline std::string indisponivel(bool xwayland, const std::vector<std::string>& programas = {}) {
  if (auto porque = testes::Sway::indisponivel(xwayland); !porque.empty()) return porque;
  if (auto f = testes::faltamProgramas(programas); !f.empty()) return "faltam " + f;
  if (!std::filesystem::exists(BINARIO_SERVIDOR) || !std::filesystem::exists(BINARIO_AGENTE))
    return "servidor ou agente não compilados";
  return "";
}

}  // namespace testes

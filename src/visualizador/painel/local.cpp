// The panel's actions on this computer's agent: noticing changes, turning access on, linking it.
#include <chrono>
#include <thread>

#include "base/unicode.hpp"
#include "plataforma/agente.hpp"
#include "visualizador/painel/painel.hpp"
#include "visualizador/painel/vincular.hpp"

namespace visualizador {

namespace {
// After the agent's installer ends, the agent it started needs a moment to write its file.
constexpr auto esperaAposLigar = std::chrono::milliseconds(1500);
}  // namespace

void painel::verificarLocal() {
  agenteLocal novo = dep.lerAgenteLocal();
  if (novo == local) return;
  local = std::move(novo);
  posicionar();
}

void painel::ligarAcesso() {
  if (local.exe.empty()) {
    erro("Não encontrei o " + std::string(plataforma::nomeAgente) + " junto do Tavel Quimora.");
    return;
  }
  aviso("Ligando o acesso a este computador…");
  auto executar = dep.executarPrograma;
  noFundo([this, executar, exe = local.exe]() -> std::function<void()> {
    auto r = executar({exe, "-instalar", "-silencioso"});
    if (!r || r->status != 0) {
      const std::string saida = r ? base::aparar(r->texto) : "";
      const std::string motivo = r ? "exit status " + std::to_string(r->status) : r.error().texto;
      return [this, texto = saida + " " + motivo] { erro("Não consegui ligar: " + texto); };
    }
    std::this_thread::sleep_for(esperaAposLigar);
    return [this] {
      verificarLocal();
      aviso(std::string(plataforma::textoAcessoLigado));
    };
  });
}

void painel::adicionarEstePC() {
  const agenteLocal agora = dep.lerAgenteLocal();
  if (!agora.existe) {
    erro("Ligue o acesso a este computador primeiro (botão na barra da esquerda).");
    return;
  }
  auto k = dep.chave(login);
  if (!k) {
    erro(k.error().texto);
    return;
  }
  aviso("Adicionando este computador…");
  auto pedir = dep.pedir;
  noFundo([this, pedir, l = login, k = *k, id = agora.ID]() -> std::function<void()> {
    auto r = vincularEste(l.Servidor, l.Token, k, id, pedir);
    if (!r) return [this, e = r.error()] { erroConta(e); };
    return [this, r = std::move(*r)] {
      local = dep.lerAgenteLocal();
      mostrarLista(r);
      aviso("Pronto: este computador está na sua lista.");
    };
  });
}

}  // namespace visualizador

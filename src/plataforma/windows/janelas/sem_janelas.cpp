// The window the Windows build cannot open yet, the panel: asking for it says so, so that it ends
// with a plain message instead of a crash.
#include "plataforma/janela_painel.hpp"

namespace plataforma {

base::Resultado<std::unique_ptr<JanelaPainel>> JanelaPainel::criar(const std::string&, EventosPainel) {
  return base::falha("as janelas ainda não estão disponíveis neste sistema");
}

}  // namespace plataforma

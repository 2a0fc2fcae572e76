// The windows the Windows build cannot open yet: each request says so, so that the modes without
// them work and the others end with a plain message instead of a crash.
#include "plataforma/janela_painel.hpp"
#include "plataforma/janela_sessao.hpp"

namespace plataforma {

namespace {

base::Erro semJanelas() { return base::Erro("as janelas ainda não estão disponíveis neste sistema"); }

}  // namespace

base::Resultado<std::unique_ptr<JanelaSessao>> JanelaSessao::abrir(const std::string&, int, int, EventosSessao) {
  return base::falha(semJanelas());
}

base::Resultado<std::unique_ptr<JanelaPainel>> JanelaPainel::criar(const std::string&, EventosPainel) {
  return base::falha(semJanelas());
}

}  // namespace plataforma

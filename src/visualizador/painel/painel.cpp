// The panel record: its making, its controls, the status line and the events its window reports.
#include "visualizador/painel/painel.hpp"

#include <utility>

#include "base/exibivel.hpp"
#include "visualizador/paleta.hpp"

namespace visualizador {

int painel::n(double v) const { return static_cast<int>(v * escala + 0.5); }

void painel::iniciar() {
  {
    std::lock_guard trava(correio->mu);
    correio->janela = hwnd;
  }
  if (auto l = dep.carregarLogin()) {
    login = std::move(*l);
    logado = true;
  }
  local = dep.lerAgenteLocal();
  tela = logado ? telaConta : telaLogin;
  montar();
  posicionar();
  if (logado) {
    atualizar();
    hwnd->focar(campoID);
  } else {
    hwnd->focar(email);
  }
  // The saved login, the pins and the agent's settings were not used: the user should know why.
  if (dep.problemaConfiguracao) {
    if (auto problema = dep.problemaConfiguracao(); !problema.empty()) erro(problema);
  }
  hwnd->iniciarTemporizador(temporizadorLista, intervaloLista);
  hwnd->iniciarTemporizador(temporizadorLocal, intervaloLocal);
}

Controle painel::novoCampo(bool ehSenha) {
  plataforma::AparenciaCampo a{f.normal, corNoite, corBranco};
  Controle c =
      hwnd->criarControle(ehSenha ? plataforma::TipoControle::CampoSenha : plataforma::TipoControle::Campo, "", a);
  campos.push_back({c, 0, 0, 0});
  return c;
}

Controle painel::novoBotao(int id, const std::string& texto, estiloBotao estilo, std::uint32_t fundo, bool direita) {
  const bool semTab = estilo == botaoLink || estilo == botaoLinkLateral;
  Controle c = hwnd->criarControle(semTab ? plataforma::TipoControle::BotaoSemTab : plataforma::TipoControle::Botao,
                                   texto, {f.normal, corNoite, corBranco});
  botoes[c] = {c, id, estilo, fundo, texto, direita};
  btn[id] = c;
  return c;
}

void painel::montar() {
  email = novoCampo(false);
  senha = novoCampo(true);
  novoBotao(idEntrar, "Entrar", botaoPrimario, corBranco);
  novoBotao(idCriar, "Criar conta", botaoSecundario, corBranco);
  servidorCfg = novoCampo(false);
  novoBotao(idSalvarCfg, "Salvar", botaoPrimario, corBranco);
  novoBotao(idVoltarCfg, "Voltar", botaoSecundario, corBranco);
  novoBotao(idAdicionar, "Adicionar", botaoPrimario, corCianoFundo);
  lista = hwnd->criarControle(plataforma::TipoControle::Lista, "", {});
  campoID = novoCampo(false);
  campoSenhaPC = novoCampo(true);
  novoBotao(idConectarID, "Conectar", botaoPrimario, corBranco);
  novoBotao(idSairConta, "Sair da conta", botaoLink, corGelo, true);
  novoBotao(idLigar, "Ligar o acesso", botaoDestaque, corNoite);
  novoBotao(idMostrarSenha, "mostrar", botaoLinkLateral, corNoite);
  novoBotao(idConfig, "Configurações", botaoLinkLateral, corNoite);
  novoBotao(idAjuda, "Ajuda", botaoLinkLateral, corNoite);
  definirTexto(email, login.Email);
}

// The status line shows what the account service or the agent's installer said: made safe here,
// where every such text ends up.
void painel::aviso(const std::string& texto) {
  status = base::textoExibivel(texto);
  statusErro = false;
  hwnd->invalidar(0);
}

void painel::erro(const std::string& texto) {
  status = base::textoExibivel(texto);
  statusErro = true;
  hwnd->invalidar(0);
}

plataforma::EventosPainel painel::eventos() {
  plataforma::EventosPainel ev;
  ev.clique = [this](Controle c) { clique(c); };
  ev.enter = [this] { comando(idOK); };
  ev.focoCampo = [this](Controle c, bool ganhou) { focoCampo(c, ganhou); };
  ev.temporizador = [this](int id) { temporizador(id); };
  ev.listaMovimento = [this](int x, int y) { listaMovimento(x, y); };
  ev.listaSaida = [this] { listaSaida(); };
  ev.listaClique = [this](int x, int y) { listaClique(x, y); };
  ev.listaDuploClique = [this](int x, int y) { listaDuploClique(x, y); };
  ev.listaCliqueDireito = [this](int x, int y) { listaCliqueDireito(x, y); };
  ev.listaMao = [this](int x, int y) { return listaMao(x, y); };
  ev.roda = [this](int delta) { roda(delta); };
  ev.postado = [this] { rodarFila(); };
  return ev;
}

void painel::mudarEscala(double nova, const fontes& novas) {
  // The list keeps its place: the same rows at the top, in the new scale's pixels.
  if (escala > 0) rolagem = static_cast<int>(rolagem * (nova / escala) + 0.5);
  escala = nova;
  f = novas;
  for (const auto& c : campos) hwnd->definirFonte(c.hwnd, f.normal);
  hwnd->definirTamanho(n(larguraPainel), n(alturaPainel));
  posicionar();
  limitarRolagem();
  redesenhar();
}

bool painel::mostrarFaixa() const { return logado && local.existe && local.Conta.empty(); }

void painel::redesenhar() {
  hwnd->invalidar(0);
  hwnd->invalidar(lista);
  for (const auto& [c, b] : botoes) hwnd->invalidar(c);
}

}  // namespace visualizador

// Screens, the Enter key, the buttons' commands, the timers and the fields' focus.
#include "visualizador/painel/painel.hpp"

namespace visualizador {

void painel::irPara(visualizador::tela t) {
  tela = t;
  status.clear();
  posicionar();
  if (t == telaLogin) {
    hwnd->focar(email);
  } else if (t == telaConfig) {
    definirTexto(servidorCfg, dep.servidorAtual());
    hwnd->focar(servidorCfg);
  }
}

void painel::voltar() { irPara(logado ? telaConta : telaLogin); }

void painel::enter() {
  if (foco != 0 && (foco == campoID || foco == campoSenhaPC)) {
    conectarPorID();
    return;
  }
  if (tela == telaConfig)
    salvarConfig();
  else if (tela == telaLogin)
    entrar(false);
}

void painel::clique(Controle c) {
  if (auto i = botoes.find(c); i != botoes.end()) comando(i->second.id);
}

void painel::comando(int id) {
  switch (id) {
    case idOK:
      enter();
      break;
    case idEntrar:
      entrar(false);
      break;
    case idCriar:
      entrar(true);
      break;
    case idConectarID:
      conectarPorID();
      break;
    case idSairConta:
      sair();
      break;
    case idAdicionar:
      adicionarEstePC();
      break;
    case idConfig:
      irPara(telaConfig);
      break;
    case idSalvarCfg:
      salvarConfig();
      break;
    case idVoltarCfg:
      voltar();
      break;
    case idLigar:
      ligarAcesso();
      break;
    case idMostrarSenha: {
      mostrarSenhaPC = !mostrarSenhaPC;
      Controle b = btn[idMostrarSenha];
      botoes[b].texto = mostrarSenhaPC ? "esconder" : "mostrar";
      hwnd->definirTexto(b, botoes[b].texto);
      hwnd->invalidar(b);
      hwnd->invalidar(0);
      break;
    }
    case idAjuda:
      abrirEndereco(site() + "/chamados");
      break;
    default:
      break;
  }
}

void painel::temporizador(int id) {
  if (id == temporizadorLista) {
    if (logado && !ocupado && tela == telaConta) atualizar();
  } else if (id == temporizadorLocal) {
    verificarLocal();
  }
}

void painel::focoCampo(Controle c, bool ganhou) {
  if (ganhou)
    foco = c;
  else if (c == foco)
    foco = 0;
  else
    return;
  hwnd->invalidar(0);
}

}  // namespace visualizador

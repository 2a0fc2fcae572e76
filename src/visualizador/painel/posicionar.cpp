// Where every control of the panel goes on each screen, and which are shown.
#include <set>

#include "visualizador/painel/painel.hpp"

namespace visualizador {

void painel::posicionar() {
  std::set<Controle> colocados;
  auto ponha = [&](Controle c, int x, int y, int w, int h) {
    if (!c) return;
    hwnd->colocar(c, n(x), n(y), n(w), n(h));
    colocados.insert(c);
  };
  // A field's frame is painted by the panel; the text control sits inside it.
  auto ponhaCampo = [&](Controle c, int x, int y, int w) {
    for (auto& k : campos)
      if (k.hwnd == c) k.x = x, k.y = y, k.w = w;
    ponha(c, x + 12, y + 9, w - 24, 20);
  };
  auto botaoDe = [&](int id) {
    auto i = btn.find(id);
    return i == btn.end() ? Controle{0} : i->second;
  };

  ponha(botaoDe(idConfig), 24, 500, 120, 22);
  ponha(botaoDe(idAjuda), 160, 500, 80, 22);
  if (local.existe) ponha(botaoDe(idMostrarSenha), 176, 220, 64, 22);
  if (!local.exe.empty() && (!local.existe || !local.rodando))
    ponha(botaoDe(idLigar), 24, local.existe ? 330 : 206, 212, 38);

  int cartao = -1;  // top of the connect card, none when negative
  switch (tela) {
    case telaLogin:
      ponhaCampo(email, 312, 132, 456);
      ponhaCampo(senha, 312, 200, 456);
      ponha(botaoDe(idEntrar), 312, 250, 224, 38);
      ponha(botaoDe(idCriar), 544, 250, 224, 38);
      cartao = 316;
      break;
    case telaConta: {
      ponha(botaoDe(idSairConta), 668, 36, 120, 22);
      int topo = 92;
      if (mostrarFaixa()) {
        ponha(botaoDe(idAdicionar), 660, 98, 112, 36);
        topo = 152;
      }
      ponha(lista, 293, topo + 6, 494, 328 - topo);
      tamanhoLista = {n(494), n(328 - topo)};
      cartao = 356;
      break;
    }
    case telaConfig:
      ponhaCampo(servidorCfg, 312, 132, 456);
      ponha(botaoDe(idSalvarCfg), 312, 250, 224, 38);
      ponha(botaoDe(idVoltarCfg), 544, 250, 224, 38);
      break;
  }
  if (cartao >= 0) {
    ponhaCampo(campoID, 312, cartao + 60, 184);
    ponhaCampo(campoSenhaPC, 504, cartao + 60, 160);
    ponha(botaoDe(idConectarID), 672, cartao + 60, 96, 38);
  }

  auto mostrar = [&](Controle c) {
    if (c) hwnd->mostrar(c, colocados.contains(c));
  };
  mostrar(lista);
  for (const auto& k : campos) mostrar(k.hwnd);
  for (const auto& [c, b] : botoes) mostrar(c);
  redesenhar();
}

}  // namespace visualizador

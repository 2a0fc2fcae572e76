#pragma once
// The small panel the window-system tests build on plataforma::JanelaPainel, on either system:
// its controls in order of creation (so their numbers are 1 to 7), placed in device pixels at
// scale 1.
#include <vector>

#include "plataforma/janela_painel.hpp"

namespace testes::painel_de_teste {

struct Peca {
  plataforma::TipoControle tipo;
  int x, y, w, h;
  bool mostrada;
};
inline const std::vector<Peca> pecas = {
    {plataforma::TipoControle::Campo, 20, 20, 160, 24, true},        // 1
    {plataforma::TipoControle::CampoSenha, 20, 60, 160, 24, true},   // 2
    {plataforma::TipoControle::Botao, 200, 20, 80, 30, true},        // 3
    {plataforma::TipoControle::BotaoSemTab, 200, 60, 80, 30, true},  // 4
    {plataforma::TipoControle::Campo, 20, 100, 160, 24, false},      // 5, never shown
    {plataforma::TipoControle::Botao, 300, 20, 80, 30, true},        // 6
    {plataforma::TipoControle::Lista, 20, 140, 360, 140, true},      // 7
};
inline constexpr plataforma::Controle campo = 1, senha = 2, botao = 3, semTab = 4, oculto = 5, botao2 = 6, lista = 7;

}  // namespace testes::painel_de_teste

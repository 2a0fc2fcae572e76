#pragma once
// The panel's paint passes: what its window shows, read from the record and never changing it.
#include "plataforma/janela_painel.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

// One button's paint pass: where, on what, in which state.
struct drawItem {
  Controle Hwnd = 0;
  contexto* Hdc = nullptr;
  int Esq = 0, Topo = 0, Dir = 0, Base = 0;
  bool apertado = false;
  bool foco = false;
};

// The client area: sidebar, cards, field frames and every text of the shown screen.
void pintar(const painel& p, contexto& dc, int w, int h);
// The computer list's client area.
void pintarLista(const painel& p, contexto& dc, int w, int h);
// One owner-drawn button.
void desenharBotao(const painel& p, const drawItem& di);

// The record's events with the paint passes beside them: what the panel's window is made with.
plataforma::EventosPainel eventosDaJanela(painel& p);

}  // namespace visualizador

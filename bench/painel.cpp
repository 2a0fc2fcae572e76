// One full paint pass of each panel screen: the client area, every button the screen shows and,
// on the account screen, a list of 20 computers, each through pintarDuplo into a window's copy,
// at scale 1 and 1.5. The controls are laid out by the panel itself.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apoio/janela_painel_falsa.hpp"
#include "tela_em_memoria.hpp"
#include "visualizador/janelas/kit_desenho.hpp"
#include "visualizador/janelas/painel/fontes.hpp"
#include "visualizador/janelas/painel/pintura.hpp"
#include "visualizador/painel/painel.hpp"

namespace {

using namespace visualizador;
using plataforma::Controle;
using testes::TelaEmMemoria;

// A signed-in panel whose agent runs unlinked (so the account screen has its strip), with 20
// computers, some on line, one of them this computer.
void preparar(painel& p, testes::JanelaFalsa& j, double escala, visualizador::tela t) {
  p.hwnd = &j;
  p.escala = escala;
  p.f = testes::fontesEm(escala);
  p.dep.agora = [] { return std::int64_t{1'700'000'000}; };
  p.logado = true;
  p.login.Email = "ana.souza@exemplo.com.br";
  p.local = {.existe = true, .ID = "987654321", .Senha = "k7m2p9", .rodando = true};
  p.resposta.Email = p.login.Email;
  for (int i = 0; i < 20; ++i)
    p.dispositivos.push_back({std::to_string(100000000 + 7919 * i), "Computador " + std::to_string(i + 1) + " & cia",
                              i % 3 != 0, 1'700'000'000 - 3600LL * i});
  p.dispositivos[4].ID = p.local.ID;
  p.status = "Lista atualizada.";
  p.montar();
  p.tela = t;
  p.posicionar();
  p.foco = p.campos.empty() ? 0 : p.campos.front().hwnd;
  p.sobre = 2;
}

void Passada(benchmark::State& s) {
  const auto t = static_cast<visualizador::tela>(s.range(0));
  const double escala = s.range(1) / 100.0;
  testes::JanelaFalsa j;
  painel p{DependenciasPainel{}};
  preparar(p, j, escala, t);

  TelaEmMemoria janela(p.n(larguraPainel), p.n(alturaPainel));
  struct Botao {
    Controle c;
    TelaEmMemoria tela;
  };
  std::vector<Botao> botoes;
  for (const auto& [c, b] : p.botoes)
    if (j.visivel(c)) botoes.push_back({c, TelaEmMemoria(j.at(c).w, j.at(c).h)});
  const bool comLista = j.visivel(p.lista);
  TelaEmMemoria lista(p.larguraLista(), p.alturaLista());

  auto passada = [&] {
    pintarDuplo(janela, [&](contexto& dc, int w, int h) { pintar(p, dc, w, h); });
    for (auto& b : botoes)
      pintarDuplo(b.tela, [&](contexto& dc, int w, int h) { desenharBotao(p, {b.c, &dc, 0, 0, w, h, false, false}); });
    if (comLista) pintarDuplo(lista, [&](contexto& dc, int w, int h) { pintarLista(p, dc, w, h); });
  };
  for (int i = 0; i < 5; ++i) passada();  // fonts and glyph caches warm up
  for (auto _ : s) passada();
  s.counters["botoes"] = static_cast<double>(botoes.size());
  s.counters["linhas"] = comLista ? static_cast<double>(p.dispositivos.size()) : 0;
}

}  // namespace

BENCHMARK(Passada)
    ->ArgNames({"tela", "escala%"})
    ->ArgsProduct({{telaLogin, telaConta, telaConfig}, {100, 150}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

BENCHMARK_MAIN();

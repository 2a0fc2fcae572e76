#include "plataforma/janela_sessao_presas.hpp"
#include "plataforma/linux/teclas_x.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using plataforma::BotaoSessao;
using plataforma::Pressionadas;
using plataforma::TeclaWindows;
using Solta = Pressionadas::Solta;

plataforma::TeclasDoEvento uma(std::uint16_t vk, bool estendida = false) {
  plataforma::TeclasDoEvento t;
  t.teclas[t.n++] = {vk, estendida};
  return t;
}
Solta tecla(std::uint16_t vk, bool estendida = false) { return {true, {vk, estendida}, {}}; }
Solta botao(BotaoSessao b) { return {false, {}, b}; }

TEST(Pressionadas, SoltaOQueFicouNaOrdemInversa) {
  const auto altGr = plataforma::teclasDoEvento(108, 0xfe03, 0xfe03);  // ISO_Level3_Shift
  struct Caso {
    const char* nome;
    std::vector<std::function<void(Pressionadas&)>> passos;
    std::vector<Solta> soltas;
  };
  const Caso casos[] = {
      {"nada pressionado", {}, {}},
      {"teclas e botão",
       {[](auto& p) { p.botao(BotaoSessao::Esquerdo, true); }, [](auto& p) { p.tecla(37, uma(0x11), true); },
        [](auto& p) { p.tecla(38, uma('A'), true); }},
       {tecla('A'), tecla(0x11), botao(BotaoSessao::Esquerdo)}},
      {"soltas antes não voltam",
       {[](auto& p) { p.tecla(37, uma(0x11), true); }, [](auto& p) { p.tecla(38, uma('A'), true); },
        [](auto& p) { p.tecla(37, uma(0x11), false); }},
       {tecla('A')}},
      {"repetição conta uma vez",
       {[](auto& p) { p.tecla(38, uma('A'), true); }, [](auto& p) { p.tecla(38, uma('A'), true); }},
       {tecla('A')}},
      {"os dois Shift são uma tecla para o Windows",
       {[](auto& p) { p.tecla(50, uma(0x10), true); }, [](auto& p) { p.tecla(62, uma(0x10), true); }},
       {tecla(0x10)}},
      {"AltGr solta o Alt e o Ctrl inventado",
       {[&](auto& p) { p.tecla(108, altGr, true); }},
       {tecla(0x12, true), tecla(0x11)}},
      {"AltGr solto leva os dois",
       {[&](auto& p) { p.tecla(108, altGr, true); }, [&](auto& p) { p.tecla(108, altGr, false); }},
       {}},
  };
  for (const auto& c : casos) {
    Pressionadas p;
    for (const auto& passo : c.passos) passo(p);
    EXPECT_EQ(p.soltarTodas(), c.soltas) << c.nome;
    EXPECT_TRUE(p.soltarTodas().empty()) << c.nome << ": soltas duas vezes";
  }
}

// The pointer leaving with the focus still here lets the keyboard go: the keys go up on the remote
// side, the held button stays down until its own release comes.
TEST(Pressionadas, SoTeclasSoltasDeixamOBotao) {
  Pressionadas p;
  p.botao(BotaoSessao::Esquerdo, true);
  p.tecla(37, uma(0x11), true);
  p.tecla(38, uma('A'), true);
  EXPECT_EQ(p.soltarTeclas(), (std::vector<Solta>{tecla('A'), tecla(0x11)}));
  EXPECT_TRUE(p.soltarTeclas().empty());
  EXPECT_EQ(p.soltarTodas(), std::vector<Solta>{botao(BotaoSessao::Esquerdo)});
}

// The implicit grab of a press still brings its release after the window released it itself.
TEST(Pressionadas, BotaoJaSoltoNaoSobeDeNovo) {
  Pressionadas p;
  EXPECT_TRUE(p.botao(BotaoSessao::Direito, true));
  EXPECT_EQ(p.soltarTodas(), std::vector<Solta>{botao(BotaoSessao::Direito)});
  EXPECT_FALSE(p.botao(BotaoSessao::Direito, false));
  EXPECT_TRUE(p.botao(BotaoSessao::Direito, true));
  EXPECT_TRUE(p.botao(BotaoSessao::Direito, false));
}

}  // namespace

#include "visualizador/janelas/sessao/entradas.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "protocolo/mensagens.hpp"
#include "visualizador/janelas/sessao/janela.hpp"
#include "visualizador/janelas/sessao/posicao.hpp"

namespace {

using plataforma::BotaoSessao;

struct CasoPosicao {
  int valor, tamanho;
  std::uint16_t esperado;
};

TEST(Posicao, BordasEGrampo) {
  const CasoPosicao casos[] = {
      {0, 1264, 0},  {1263, 1264, 65535}, {-7, 1264, 0}, {5000, 1264, 65535}, {-32768, 1264, 0},
      {0, 1, 0},     {9, 1, 0},           {-1, 1, 0},    {3, 0, 0},           {3, -5, 0},
      {1, 2, 65535}, {50, 101, 32767},    {1, 3, 32767}, {640, 1280, 32793},
  };
  for (const auto& c : casos)
    EXPECT_EQ(visualizador::posicao(c.valor, c.tamanho), c.esperado) << c.valor << " de " << c.tamanho;
}

struct Captura {
  std::vector<std::pair<std::uint8_t, base::Bytes>> frames;
  std::vector<bool> movimentos;
  visualizador::Enviar enviar() {
    return [this](visualizador::EventoEntrada ev) {
      frames.emplace_back(ev.tipo, ev.dados);
      movimentos.push_back(ev.movimento);
    };
  }
};

TEST(Entradas, RodaVaiNaUltimaPosicao) {
  Captura cap;
  visualizador::entradas e(cap.enviar());
  e.roda(120);  // before any move: the position starts at 0, 0
  e.mover(99, 0, 100, 50);
  e.roda(-120);
  e.botao(BotaoSessao::Direito, true, 0, 49, 100, 50);
  e.roda(240);
  ASSERT_EQ(cap.frames.size(), 5u);
  for (const auto& f : cap.frames) EXPECT_EQ(f.first, protocolo::TipoMouse);
  EXPECT_EQ(cap.frames[0].second, (base::Bytes{0, 0, 0, 0, 7, 0x00, 0x78}));
  EXPECT_EQ(cap.frames[1].second, (base::Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0}));
  // one notch toward the user: -120, at the stored position
  EXPECT_EQ(cap.frames[2].second, (base::Bytes{0xFF, 0xFF, 0, 0, 7, 0xFF, 0x88}));
  EXPECT_EQ(cap.frames[3].second, (base::Bytes{0, 0, 0xFF, 0xFF, 3, 0, 0}));
  EXPECT_EQ(cap.frames[4].second, (base::Bytes{0, 0, 0xFF, 0xFF, 7, 0x00, 0xF0}));
  // Only the move may give way to a later one.
  EXPECT_EQ(cap.movimentos, (std::vector<bool>{false, true, false, false, false}));
}

TEST(Entradas, BotoesDaoSuasAcoes) {
  struct Caso {
    BotaoSessao b;
    bool desce;
    std::uint8_t acao;
  };
  const Caso casos[] = {
      {BotaoSessao::Esquerdo, true, protocolo::MouseEsquerdoDesce},
      {BotaoSessao::Esquerdo, false, protocolo::MouseEsquerdoSobe},
      {BotaoSessao::Direito, true, protocolo::MouseDireitoDesce},
      {BotaoSessao::Direito, false, protocolo::MouseDireitoSobe},
      {BotaoSessao::Meio, true, protocolo::MouseMeioDesce},
      {BotaoSessao::Meio, false, protocolo::MouseMeioSobe},
  };
  for (const auto& c : casos) {
    Captura cap;
    visualizador::entradas e(cap.enviar());
    // released outside the window: the position is clamped, the release still sent
    e.botao(c.b, c.desce, -40, 900, 200, 100);
    ASSERT_EQ(cap.frames.size(), 1u);
    EXPECT_EQ(cap.frames[0].second, (base::Bytes{0, 0, 0xFF, 0xFF, c.acao, 0, 0})) << int(c.acao);
  }
}

TEST(Entradas, TeclasLevamPressaoEExtensao) {
  Captura cap;
  visualizador::entradas e(cap.enviar());
  e.tecla({0x41, false}, true);
  e.tecla({0x41, false}, true);  // auto-repeat: every key-down goes
  e.tecla({0x41, false}, false);
  e.tecla({0x2E, true}, true);
  e.tecla({0x2E, true}, false);
  ASSERT_EQ(cap.frames.size(), 5u);
  const base::Bytes esperados[] = {{0, 0x41, 1}, {0, 0x41, 1}, {0, 0x41, 0}, {0, 0x2E, 3}, {0, 0x2E, 2}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(cap.frames[i].first, protocolo::TipoTecla);
    EXPECT_EQ(cap.frames[i].second, esperados[i]) << i;
  }
}

TEST(Titulo, Desconectado) {
  EXPECT_EQ(visualizador::tituloDesconectado("Tavel Quimora - 123 456 789 (pelo servidor)"),
            "Tavel Quimora - 123 456 789 (pelo servidor) (desconectado)");
}

}  // namespace

// The panel's nine fonts: size in pixels from the layout size, rounded half up, and weight.
#include <gtest/gtest.h>

#include "cena.hpp"

namespace {

using namespace visualizador;

struct CasoFontes {
  double escala;
  int normal, pequena, secao, botao, nome, titulo, marca, id, senha;
};

class Fontes : public testing::TestWithParam<CasoFontes> {};

TEST_P(Fontes, TamanhoEPeso) {
  const auto& k = GetParam();
  const fontes f = criarFontes(k.escala);
  struct Esperada {
    fonte f;
    int px, peso;
  };
  for (const auto& e :
       {Esperada{f.normal, k.normal, 400}, Esperada{f.pequena, k.pequena, 400}, Esperada{f.secao, k.secao, 700},
        Esperada{f.botao, k.botao, 600}, Esperada{f.nome, k.nome, 600}, Esperada{f.titulo, k.titulo, 600},
        Esperada{f.marca, k.marca, 600}, Esperada{f.id, k.id, 600}, Esperada{f.senha, k.senha, 400}}) {
    ASSERT_NE(e.f, nullptr);
    EXPECT_EQ(e.f->px(), e.px);
    EXPECT_EQ(e.f->peso(), e.peso);
  }
}

// 1.5 and 1.25 put several sizes exactly half-way: they go up.
INSTANTIATE_TEST_SUITE_P(Escalas, Fontes,
                         testing::Values(CasoFontes{1, 15, 13, 11, 14, 15, 22, 18, 26, 18},
                                         CasoFontes{1.5, 23, 20, 17, 21, 23, 33, 27, 39, 27},
                                         CasoFontes{1.25, 19, 16, 14, 18, 19, 28, 23, 33, 23}));

}  // namespace

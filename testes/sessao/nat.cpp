// -teste over the direct path through two address-translating routers that lose 5 % of what
// they forward (network namespaces; needs root, skipped visibly otherwise).
#include "comum/rede_nat.hpp"

namespace {

TEST(SessaoNat, PrimeiroQuadroPeloCaminhoDiretoComPerda) {
  auto r = testes::rodarScript(std::string(PASTA_FONTES) + "/testes/sessao/nat.sh",
                               {BINARIO_VISUALIZADOR, BINARIO_SERVIDOR, BINARIO_AGENTE, "5"});
  if (r.status == 77) GTEST_SKIP() << testes::motivoDoPulo(r);
  EXPECT_EQ(r.status, 0) << r.texto;
}

}  // namespace

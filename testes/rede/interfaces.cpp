// The listing of this host's addresses that the direct path offers its peers from.
#include <gtest/gtest.h>

#include "base/endereco.hpp"
#include "rede/udp.hpp"

namespace {

TEST(Interfaces, CadaEnderecoComNomeENumericoELoopbackMarcado) {
  auto lista = rede::enderecosDasInterfaces();
  ASSERT_TRUE(lista) << lista.error().texto;
  bool loopback = false;
  for (const auto& e : *lista) {
    SCOPED_TRACE(e.nome + " " + e.ip);
    EXPECT_FALSE(e.nome.empty());
    EXPECT_EQ(e.ip.find('%'), std::string::npos) << "a zone in the text";
    EXPECT_EQ(e.ipv6, e.ip.find(':') != std::string::npos);
    auto n = rede::EnderecoUDP::numerico(base::juntarHostPorta(e.ip, "1"));
    ASSERT_TRUE(n) << n.error().texto;
    if (e.ip == "127.0.0.1") {
      loopback = true;
      EXPECT_TRUE(e.loopback);
    }
  }
  EXPECT_TRUE(loopback) << "127.0.0.1 not listed";
}

}  // namespace

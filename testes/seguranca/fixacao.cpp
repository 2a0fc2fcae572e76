// The server-pinning hook, fed fake certificate chains: any bytes serve as DER here.
#include <gtest/gtest.h>

#include <stdexcept>

#include "seguranca/seguranca.hpp"

namespace {

using namespace seguranca;

const base::Bytes certA = base::bytesDe("certificado A");
const base::Bytes certB = base::bytesDe("certificado B");

struct Aprendido {
  int vezes = 0;
  std::string impressao;
  std::function<void(const std::string&)> rotina() {
    return [this](const std::string& f) {
      ++vezes;
      impressao = f;
    };
  }
};

TEST(ConfigCliente, SemCertificadoFalha) {
  for (const std::string& esperada : {std::string(), Impressao(certA)}) {
    Aprendido a;
    auto r = ConfigCliente(esperada, a.rotina()).verificar({});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, "servidor sem certificado");
    EXPECT_EQ(a.vezes, 0);
  }
}

// The first contact is accepted while the certificate is checked, but learnt only once the
// handshake has completed: a server that shows a certificate whose key it does not hold never
// gets it pinned.
TEST(ConfigCliente, PrimeiroContatoAprendeSoAoConcluir) {
  Aprendido a;
  auto config = ConfigCliente("", a.rotina());
  EXPECT_TRUE(config.nomeServidor.empty());
  ASSERT_TRUE(config.verificar({certA, certB}));
  EXPECT_EQ(a.vezes, 0);
  ASSERT_TRUE(config.concluido);
  config.concluido(certA);
  EXPECT_EQ(a.vezes, 1);
  EXPECT_EQ(a.impressao, Impressao(certA));
  EXPECT_EQ(a.impressao.size(), 64u);
}

TEST(ConfigCliente, PrimeiroContatoSemRotinaAceita) {
  auto config = ConfigCliente("", nullptr);
  EXPECT_TRUE(config.verificar({certA}));
  EXPECT_FALSE(config.concluido);
}

TEST(ConfigCliente, FalhaAoGuardarNaoDerrubaAConexao) {
  auto config = ConfigCliente("", [](const std::string&) { throw std::runtime_error("disco cheio"); });
  EXPECT_TRUE(config.verificar({certA}));
  EXPECT_NO_THROW(config.concluido(certA));
}

TEST(ConfigCliente, MesmoCertificadoAceitoSemAprender) {
  Aprendido a;
  auto config = ConfigCliente(Impressao(certA), a.rotina());
  EXPECT_TRUE(config.verificar({certA, certB}));
  EXPECT_FALSE(config.concluido) << "a pin already held is never learnt again";
  EXPECT_EQ(a.vezes, 0);
}

TEST(ConfigCliente, OutroCertificadoRecusado) {
  const std::string fa = Impressao(certA), fb = Impressao(certB);
  struct Caso {
    std::string esperada;
    std::vector<base::Bytes> cadeia;
    std::string mensagem;
  } casos[] = {
      {fa,
       {certB},
       "o certificado do servidor mudou (esperado " + fa.substr(0, 12) + "\xe2\x80\xa6, recebido " + fb.substr(0, 12) +
           "\xe2\x80\xa6): possível interceptação"},
      // The right certificate further down the chain does not help.
      {fa,
       {certB, certA},
       "o certificado do servidor mudou (esperado " + fa.substr(0, 12) + "\xe2\x80\xa6, recebido " + fb.substr(0, 12) +
           "\xe2\x80\xa6): possível interceptação"},
      // A damaged pin that is a prefix of the right one still does not match.
      {fa.substr(0, 10),
       {certA},
       "o certificado do servidor mudou (esperado " + fa.substr(0, 10) + "\xe2\x80\xa6, recebido " + fa.substr(0, 12) +
           "\xe2\x80\xa6): possível interceptação"},
      {fa + "0",
       {certA},
       "o certificado do servidor mudou (esperado " + fa.substr(0, 12) + "\xe2\x80\xa6, recebido " + fa.substr(0, 12) +
           "\xe2\x80\xa6): possível interceptação"},
  };
  for (const auto& c : casos) {
    Aprendido a;
    auto r = ConfigCliente(c.esperada, a.rotina()).verificar(c.cadeia);
    ASSERT_FALSE(r) << c.esperada;
    EXPECT_EQ(r.error().texto, c.mensagem);
    EXPECT_EQ(a.vezes, 0);
  }
}

TEST(ConfigPontaCliente, SemGanchoNemNome) {
  auto config = ConfigPontaCliente();
  EXPECT_FALSE(config.verificar);
  EXPECT_TRUE(config.nomeServidor.empty());
}

}  // namespace

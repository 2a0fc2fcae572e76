// Pinning end to end: real TLS servers on loopback, the settings file as the pin store.
#include <thread>

#include "comum/ambiente.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/configuracao.hpp"

namespace {

using namespace visualizador;
using namespace std::chrono_literals;

// A TLS server on a loopback port that presents whichever identity is current when a
// connection arrives.
class ServidorTLS {
 public:
  ServidorTLS() {
    auto o = rede::ouvir("127.0.0.1:0");
    if (!o) throw std::runtime_error(o.error().texto);
    ouvinte_ = std::move(*o);
    trocarCertificado();
    laco_ = std::jthread([this] { servir(); });
  }
  ~ServidorTLS() { ouvinte_->fechar(); }

  void trocarCertificado() {
    auto id = rede::gerarIdentidade("servidor de teste");
    if (!id) throw std::runtime_error(id.error().texto);
    auto der = rede::derDoCertificado(id->certificadoPem);
    std::lock_guard t(mu_);
    identidade_ = *id;
    impressao_ = seguranca::Impressao(*der);
  }
  std::string impressao() {
    std::lock_guard t(mu_);
    return impressao_;
  }
  std::uint16_t porta() const { return ouvinte_->porta(); }

 private:
  void servir() {
    for (;;) {
      auto c = ouvinte_->aceitar();
      if (!c) return;
      rede::IdentidadeTLS id;
      {
        std::lock_guard t(mu_);
        id = identidade_;
      }
      (*c)->definirPrazo(rede::Relogio::now() + 30s);
      auto tls = rede::servidorTLS(std::move(*c), id);
      if (!tls) continue;  // the client refused us
      std::uint8_t b[1];
      (void)(*tls)->ler(b);  // until the client closes
    }
  }

  std::unique_ptr<rede::Ouvinte> ouvinte_;
  std::mutex mu_;
  rede::IdentidadeTLS identidade_;
  std::string impressao_;
  std::jthread laco_;  // last: joined before the members it uses go
};

base::Vazio conectar(const std::string& endereco) {
  auto c = rede::discarTLS(endereco, seguranca::ConfigCliente(impressaoDe(endereco), aprenderImpressao(endereco)), 30s);
  if (!c) return base::falha(c.error());
  (*c)->fechar();
  return {};
}

class Fixacao : public teste::ComPasta {};

TEST_F(Fixacao, PrimeiroContatoMesmoCertificadoOutroCertificado) {
  ServidorTLS s;
  const std::string endereco = "127.0.0.1:" + std::to_string(s.porta());
  const std::string primeira = s.impressao();

  ASSERT_TRUE(conectar(endereco));
  EXPECT_EQ(carregarImpressoes(), (Impressoes{{endereco, primeira}}));
  EXPECT_EQ(primeira.size(), 64u);
  const std::string arquivo = teste::lerTudo(caminhoImpressoes());

  ASSERT_TRUE(conectar(endereco));
  EXPECT_EQ(teste::lerTudo(caminhoImpressoes()), arquivo);

  s.trocarCertificado();
  auto r = conectar(endereco);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "o certificado do servidor mudou (esperado " + primeira.substr(0, 12) + "…, recebido " +
                                 s.impressao().substr(0, 12) + "…): possível interceptação");
  EXPECT_EQ(teste::lerTudo(caminhoImpressoes()), arquivo);

  // The same server under another address text is a server never seen.
  const std::string outroNome = "localhost:" + std::to_string(s.porta());
  ASSERT_TRUE(conectar(outroNome));
  EXPECT_EQ(carregarImpressoes(), (Impressoes{{endereco, primeira}, {outroNome, s.impressao()}}));
}

// A settings file that does not decode is put aside, never deleted, before the next pin is
// written; one that cannot be read is not written over.
TEST_F(Fixacao, ArquivoDanificadoFicaGuardado) {
  ServidorTLS s;
  const std::string endereco = "127.0.0.1:" + std::to_string(s.porta());
  const std::string danificado = "{\"servidor.antigo:7070\": \"" + std::string(64, 'a') + "\", ";
  teste::escreverTudo(caminhoImpressoes(), danificado);
  ASSERT_TRUE(conectar(endereco));
  EXPECT_EQ(carregarImpressoes(), (Impressoes{{endereco, s.impressao()}}));
  EXPECT_EQ(teste::lerTudo(caminhoImpressoes() + ".danificado"), danificado);

  // Again: the first one kept stays, the second gets a name of its own.
  teste::escreverTudo(caminhoImpressoes(), "[1, 2");
  ASSERT_TRUE(definirServidor("outro:7070"));
  EXPECT_EQ(carregarImpressoes(), (Impressoes{{chaveServidor, "outro:7070"}}));
  EXPECT_EQ(teste::lerTudo(caminhoImpressoes() + ".danificado"), danificado);
  EXPECT_EQ(teste::lerTudo(caminhoImpressoes() + ".danificado.1"), "[1, 2");

  // Not readable at all (here, a folder in its place): nothing is written, the error is said.
  std::filesystem::remove(caminhoImpressoes());
  std::filesystem::create_directory(caminhoImpressoes());
  EXPECT_FALSE(definirServidor("mais:7070"));
  EXPECT_TRUE(std::filesystem::is_directory(caminhoImpressoes()));
}

TEST_F(Fixacao, SemPastaDeConfiguracaoTudoEPrimeiroContato) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  ServidorTLS s;
  const std::string endereco = "127.0.0.1:" + std::to_string(s.porta());
  ASSERT_TRUE(conectar(endereco));
  s.trocarCertificado();
  EXPECT_TRUE(conectar(endereco));
}

}  // namespace

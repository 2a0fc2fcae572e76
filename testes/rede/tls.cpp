#include "rede/tls.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "rede/par.hpp"
#include "rede/tcp.hpp"

using namespace std::chrono_literals;

namespace {

using base::TipoErro;

const rede::IdentidadeTLS& identidade() {
  static rede::IdentidadeTLS id = [] {
    auto r = rede::gerarIdentidade("servidor.teste");
    EXPECT_TRUE(r) << r.error().texto;
    return *r;
  }();
  return id;
}

base::Bytes derDaIdentidade() {
  auto d = rede::derDoCertificado(identidade().certificadoPem);
  EXPECT_TRUE(d);
  return *d;
}

// A TLS server on a loopback port that runs `servir` on each accepted stream, one at a time.
class ServidorTLS {
 public:
  explicit ServidorTLS(std::function<void(base::Resultado<std::unique_ptr<rede::FluxoTLS>>)> servir) {
    auto o = rede::ouvir("127.0.0.1:0");
    EXPECT_TRUE(o);
    ouvinte_ = std::move(*o);
    fio_ = std::thread([this, servir = std::move(servir)] {
      for (;;) {
        auto c = ouvinte_->aceitar();
        if (!c) return;
        servir(rede::servidorTLS(std::move(*c), identidade()));
      }
    });
  }
  ~ServidorTLS() {
    ouvinte_->fechar();
    fio_.join();
  }
  std::string endereco() const { return ouvinte_->endereco(); }

 private:
  std::unique_ptr<rede::Ouvinte> ouvinte_;
  std::thread fio_;
};

void eco(base::Resultado<std::unique_ptr<rede::FluxoTLS>> s) {
  if (!s) return;
  std::uint8_t buf[4096];
  for (;;) {
    auto n = (*s)->ler(buf);
    if (!n || !(*s)->escrever(std::span(buf, *n))) return;
  }
}

TEST(TLS, ApertoDeMaosEEco) {
  ServidorTLS servidor(eco);
  std::vector<base::Bytes> visto;
  rede::ConfigTLSCliente cfg;
  cfg.verificar = [&](const std::vector<base::Bytes>& cadeia) -> base::Vazio {
    visto = cadeia;
    return {};
  };
  auto c = rede::discarTLS(servidor.endereco(), cfg, 10s);
  ASSERT_TRUE(c) << c.error().texto;
  ASSERT_EQ(visto.size(), 1u);
  EXPECT_EQ(visto[0], derDaIdentidade());
  EXPECT_EQ((*c)->certificadoPar(), derDaIdentidade());
  EXPECT_EQ((*c)->enderecoRemoto(), servidor.endereco());

  ASSERT_TRUE((*c)->escrever(base::visao("ola, mundo")));
  std::uint8_t buf[10];
  ASSERT_TRUE(rede::lerCompleto(**c, buf));
  EXPECT_EQ(base::texto(buf), "ola, mundo");
}

// The hook's error is the handshake's error, word for word, and the server gets no data.
TEST(TLS, ErroDoGanchoPassaIntacto) {
  std::promise<base::Erro> doServidor;
  ServidorTLS servidor([&](base::Resultado<std::unique_ptr<rede::FluxoTLS>> s) {
    if (!s) {
      doServidor.set_value(s.error());
      return;
    }
    std::uint8_t buf[16];
    auto n = (*s)->ler(buf);
    doServidor.set_value(n ? base::Erro("dados chegaram") : n.error());
  });
  const std::string texto = "o certificado do servidor mudou (esperado 0123456789ab…, recebido ba9876543210…): possível interceptação";
  rede::ConfigTLSCliente cfg;
  cfg.verificar = [&](const std::vector<base::Bytes>&) -> base::Vazio { return base::falha(texto); };
  auto c = rede::discarTLS(servidor.endereco(), cfg, 10s);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().texto, texto);
  auto f = doServidor.get_future();
  ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
  EXPECT_NE(f.get().texto, "dados chegaram");
}

TEST(TLS, PemInvalido) {
  auto d = rede::derDoCertificado("nada");
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().texto, "certificado PEM inválido");
  auto [a, b] = rede::parDeFluxos();
  auto s = rede::servidorTLS(std::move(a), rede::IdentidadeTLS{"x", "y"});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().texto, "identidade TLS inválida");
}

}  // namespace

#include "rede/tls.hpp"
#include "base/endereco.hpp"
#include "comum/identidade.hpp"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "apoio/par_fluxos.hpp"
#include "comum/dados.hpp"
#include "rede/tcp.hpp"

using namespace std::chrono_literals;

namespace {

using base::TipoErro;

base::Bytes derDaIdentidade() {
  auto d = rede::derDoCertificado(testes::identidadeTeste().certificadoPem);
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
        servir(rede::servidorTLS(std::move(*c), testes::identidadeTeste()));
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

// Accepts one connection and keeps the server handshake's error text.
class ServidorTLSComResultado {
 public:
  ServidorTLSComResultado()
      : servidor_([this](base::Resultado<std::unique_ptr<rede::FluxoTLS>> s) {
          prometido_.set_value(s ? std::optional<std::string>() : s.error().texto);
        }) {}
  std::string endereco() const { return servidor_.endereco(); }
  std::optional<std::string> resultado() {
    auto f = prometido_.get_future();
    EXPECT_EQ(f.wait_for(30s), std::future_status::ready);
    return f.get();
  }

 private:
  std::promise<std::optional<std::string>> prometido_;
  ServidorTLS servidor_;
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
  const std::string texto =
      "o certificado do servidor mudou (esperado 0123456789ab…, recebido ba9876543210…): possível interceptação";
  rede::ConfigTLSCliente cfg;
  cfg.verificar = [&](const std::vector<base::Bytes>&) -> base::Vazio { return base::falha(texto); };
  auto c = rede::discarTLS(servidor.endereco(), cfg, 10s);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().texto, texto);
  auto f = doServidor.get_future();
  ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
  EXPECT_NE(f.get().texto, "dados chegaram");
}

// The server name of the ClientHello, when there is one.
std::optional<std::string> nomeNoClientHello(const base::Bytes& r) {
  // record (5) and handshake (4) headers, version (2), random (32)
  std::size_t i = 5 + 4 + 2 + 32;
  auto u8 = [&](std::size_t k) -> std::size_t { return k < r.size() ? r[k] : 0; };
  auto u16 = [&](std::size_t k) { return (u8(k) << 8) | u8(k + 1); };
  i += 1 + u8(i);   // session id
  i += 2 + u16(i);  // cipher suites
  i += 1 + u8(i);   // compression methods
  std::size_t fim = i + 2 + u16(i);
  for (i += 2; i + 4 <= fim && i + 4 <= r.size(); i += 4 + u16(i + 2)) {
    if (u16(i) != 0) continue;
    // server_name: list length (2), name type (1), name length (2), name
    std::size_t n = u16(i + 7);
    return std::string(r.begin() + static_cast<long>(i + 9), r.begin() + static_cast<long>(i + 9 + n));
  }
  return std::nullopt;
}

TEST(TLS, NomeDoServidorSoQuandoDado) {
  struct Caso {
    std::string nome;
    std::optional<std::string> enviado;
  };
  const Caso casos[] = {{"", std::nullopt}, {"servidor.teste", "servidor.teste"}, {"127.0.0.1", std::nullopt}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto [a, b] = testes::parDeFluxos();
    auto cliente = std::async(std::launch::async, [&, a = std::move(a)]() mutable {
      rede::ConfigTLSCliente cfg;
      cfg.nomeServidor = c.nome;
      return rede::clienteTLS(std::move(a), cfg);
    });
    base::Bytes registro(5);
    ASSERT_TRUE(rede::lerCompleto(*b, registro));
    ASSERT_EQ(registro[0], 22);  // handshake record
    registro.resize(5 + ((std::size_t{registro[3]} << 8) | registro[4]));
    ASSERT_TRUE(rede::lerCompleto(*b, std::span(registro).subspan(5)));
    b->fechar();
    EXPECT_FALSE(cliente.get());
    EXPECT_EQ(nomeNoClientHello(registro), c.enviado);
  }
}

// A server that never answers the handshake: the dial's one limit covers it.
TEST(TLS, DiscarTLSRespeitaOLimiteNoApertoDeMaos) {
  auto o = rede::ouvir("127.0.0.1:0");
  ASSERT_TRUE(o);
  auto c = rede::discarTLS((*o)->endereco(), {}, 300ms);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().tipo, TipoErro::Prazo) << c.error().texto;
}

struct Resumo {
  std::string enviado, recebido;
};

// One thread writes `total` bytes in writes of varied sizes while this one reads `total`.
Resumo trocar(rede::Fluxo& f, std::uint64_t semente, std::size_t total) {
  std::string enviado;
  std::thread escritor([&] {
    const std::size_t tamanhos[] = {1, 700, 16384, 65537, 262144, 5};
    testes::Gerador g(semente);
    testes::Sha256 h;
    base::Bytes buf(262144);
    std::size_t feito = 0;
    for (std::size_t i = 0; feito < total; ++i) {
      std::size_t n = std::min(tamanhos[i % std::size(tamanhos)], total - feito);
      auto b = std::span(buf).first(n);
      g.encher(b);
      h.por(b);
      if (!f.escrever(b)) break;
      feito += n;
    }
    enviado = h.fim();
  });
  const std::string recebido = testes::lerResumindo(f, total);
  escritor.join();
  return {enviado, recebido};
}

TEST(TLS, TLSDentroDeTLSComLeitorEEscritorAoMesmoTempo) {
  constexpr std::size_t total = 64u << 20;
  std::promise<Resumo> doServidor;
  ServidorTLS servidor([&](base::Resultado<std::unique_ptr<rede::FluxoTLS>> externo) {
    if (!externo) return doServidor.set_value({});
    auto interno = rede::servidorTLS(std::move(*externo), testes::identidadeTeste());
    if (!interno) return doServidor.set_value({});
    doServidor.set_value(trocar(**interno, 2, total));
  });
  auto externo = rede::discarTLS(servidor.endereco(), {}, 30s);
  ASSERT_TRUE(externo) << externo.error().texto;
  auto interno = rede::clienteTLS(std::move(*externo), {});
  ASSERT_TRUE(interno) << interno.error().texto;
  EXPECT_EQ((*interno)->certificadoPar(), derDaIdentidade());
  Resumo cliente = trocar(**interno, 1, total);
  Resumo s = doServidor.get_future().get();
  EXPECT_FALSE(cliente.enviado.empty());
  EXPECT_EQ(cliente.enviado, s.recebido);
  EXPECT_EQ(s.enviado, cliente.recebido);
  EXPECT_NE(cliente.enviado, s.enviado);
}

// A record the peer never sealed: the reader fails for good, and the alert that reading
// produced reaches the peer through the write path.
TEST(TLS, RegistroCorrompidoFalhaALeituraEAvisaOPar) {
  auto [a, b] = testes::parDeFluxos();
  rede::Fluxo* bruto = b.get();
  auto servidor = std::async(std::launch::async, [b = std::move(b)]() mutable {
    return rede::servidorTLS(std::move(b), testes::identidadeTeste());
  });
  auto c = rede::clienteTLS(std::move(a), {});
  auto s = servidor.get();
  ASSERT_TRUE(c && s);

  base::Bytes lixo = {23, 3, 3, 0, 40};
  lixo.resize(5 + 40, 0x42);
  ASSERT_TRUE(bruto->escrever(lixo));  // the server's TLS is idle, so this is the only writer
  std::uint8_t buf[16];
  for (int i = 0; i < 2; ++i) {
    auto r = (*c)->ler(buf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErro::Outro);
    EXPECT_TRUE(r.error().texto.starts_with("tls: ")) << r.error().texto;
  }
  (*s)->definirPrazoLeitura(rede::Relogio::now() + 30s);
  auto r = (*s)->ler(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Outro) << r.error().texto;
  EXPECT_NE(r.error().texto.find("alert"), std::string::npos) << r.error().texto;
}

// A client that stops at TLS 1.2 finds no common version.
TEST(TLS, ServidorRecusaTLS12) {
  ServidorTLSComResultado servidor;
#if defined(_WIN32)
  SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(fd, INVALID_SOCKET);
#else
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
#endif
  auto hp = base::separarHostPorta(servidor.endereco());
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(std::stoi(hp->second)));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, static_cast<int>(fd));  // OpenSSL takes a Windows SOCKET as an int too
  EXPECT_NE(SSL_connect(ssl), 1);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
#if defined(_WIN32)
  ::closesocket(fd);
#else
  ::close(fd);
#endif
  auto e = servidor.resultado();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->starts_with("tls: ")) << *e;
}

TEST(GerarIdentidade, ChaveP256DezAnosEServeParaOAperto) {
  for (const char* nome : {"", "agente.local"}) {
    SCOPED_TRACE(nome);
    auto id = rede::gerarIdentidade(nome);
    ASSERT_TRUE(id) << id.error().texto;
    auto der = rede::derDoCertificado(id->certificadoPem);
    ASSERT_TRUE(der);

    const unsigned char* p = der->data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der->size()));
    ASSERT_NE(x, nullptr);
    EVP_PKEY* k = X509_get0_pubkey(x);
    EXPECT_TRUE(EVP_PKEY_is_a(k, "EC"));
    char curva[64] = {};
    EVP_PKEY_get_utf8_string_param(k, "group", curva, sizeof curva, nullptr);
    EXPECT_STREQ(curva, "prime256v1");
    int dias = 0, segundos = 0;
    ASSERT_EQ(ASN1_TIME_diff(&dias, &segundos, X509_get0_notBefore(x), X509_get0_notAfter(x)), 1);
    EXPECT_GE(dias, 3650);
    EXPECT_EQ(X509_check_issued(x, x), X509_V_OK);  // self-signed
    X509_free(x);

    auto [a, b] = testes::parDeFluxos();
    auto s = std::async(std::launch::async,
                        [&, b = std::move(b)]() mutable { return rede::servidorTLS(std::move(b), *id); });
    auto c = rede::clienteTLS(std::move(a), {});
    ASSERT_TRUE(c) << c.error().texto;
    ASSERT_TRUE(s.get());
    EXPECT_EQ((*c)->certificadoPar(), *der);
  }
}

TEST(TLS, PemInvalido) {
  auto d = rede::derDoCertificado("nada");
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().texto, "certificado PEM inválido");
  auto [a, b] = testes::parDeFluxos();
  auto s = rede::servidorTLS(std::move(a), rede::IdentidadeTLS{"x", "y"});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().texto, "identidade TLS inválida");
}

}  // namespace

// The behaviour every stream shares (end of stream, deadlines, a closing that wakes the
// reader), checked on each kind of stream: TCP, the in-process pair, TLS and TLS inside TLS.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "rede/par.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"

using namespace std::chrono_literals;

namespace {

using base::TipoErro;

const rede::IdentidadeTLS& identidadeTeste() {
  static rede::IdentidadeTLS id = [] {
    auto r = rede::gerarIdentidade("contrato.teste");
    EXPECT_TRUE(r);
    return *r;
  }();
  return id;
}

struct Par {
  rede::FluxoPtr a, b;
};

Par parTCP() {
  auto o = rede::ouvir("127.0.0.1:0");
  EXPECT_TRUE(o);
  auto aceito = std::async(std::launch::async, [&] { return (*o)->aceitar(); });
  auto c = rede::discar((*o)->endereco(), 10s);
  EXPECT_TRUE(c);
  auto s = aceito.get();
  EXPECT_TRUE(s);
  EXPECT_EQ((*c)->enderecoRemoto(), (*o)->endereco());
  EXPECT_EQ((*c)->enderecoLocal(), (*s)->enderecoRemoto());
  return {std::move(*c), std::move(*s)};
}

Par parLocal() {
  auto [a, b] = rede::parDeFluxos();
  return {std::move(a), std::move(b)};
}

// Client on `a`, server on `b`; the server's handshake runs on its own thread.
Par parTLSSobre(Par baixo) {
  auto servidor = std::async(std::launch::async, [b = std::move(baixo.b)]() mutable {
    return rede::servidorTLS(std::move(b), identidadeTeste());
  });
  auto c = rede::clienteTLS(std::move(baixo.a), {});
  auto s = servidor.get();
  EXPECT_TRUE(c) << c.error().texto;
  EXPECT_TRUE(s) << s.error().texto;
  if (!c || !s) return {};
  return {std::move(*c), std::move(*s)};
}

Par parTLS() { return parTLSSobre(parLocal()); }
Par parTLSemTLS() { return parTLSSobre(parTLSSobre(parTCP())); }

class ContratoFluxo : public ::testing::TestWithParam<Par (*)()> {};

TEST_P(ContratoFluxo, EcoEFimQuandoOParFecha) {
  Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
  ASSERT_TRUE(p.a->escrever(base::visao("ola")));
  std::uint8_t buf[8];
  ASSERT_TRUE(rede::lerCompleto(*p.b, std::span(buf, 3)));
  EXPECT_EQ(base::texto(std::span(buf, 3)), "ola");
  ASSERT_TRUE(p.a->fechar());
  auto r = p.b->ler(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Fim);
  EXPECT_EQ(r.error().texto, "EOF");
}

TEST_P(ContratoFluxo, PrazoDeLeituraPassaENaoFicaPreso) {
  Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
  ASSERT_TRUE(p.b->definirPrazoLeitura(rede::Relogio::now() + 50ms));
  std::uint8_t buf[8];
  auto r = p.b->ler(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Prazo);
  EXPECT_TRUE(r.error().texto.ends_with("i/o timeout")) << r.error().texto;
  // A passed deadline keeps failing until it is moved; then the stream works again.
  EXPECT_FALSE(p.b->ler(buf));
  ASSERT_TRUE(p.b->definirPrazoLeitura(rede::semPrazo));
  ASSERT_TRUE(p.a->escrever(base::visao("x")));
  auto n = p.b->ler(buf);
  ASSERT_TRUE(n) << n.error().texto;
  EXPECT_EQ(*n, 1u);
}

TEST_P(ContratoFluxo, PrazoDeEscritaComOParParado) {
  Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
  ASSERT_TRUE(p.a->definirPrazoEscrita(rede::Relogio::now() + 200ms));
  base::Bytes bloco(1 << 20);
  base::Resultado<std::size_t> r;
  for (int i = 0; i < 256 && (r = p.a->escrever(bloco)); ++i) {
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Prazo);
}

// Another thread wakes a blocked reader, by closing or by moving the deadline into the past.
TEST_P(ContratoFluxo, LeitorBloqueadoAcorda) {
  struct Caso {
    const char* nome;
    void (*acao)(rede::Fluxo&);
    TipoErro esperado;
  };
  const Caso casos[] = {
      {"fechar", [](rede::Fluxo& f) { (void)f.fechar(); }, TipoErro::Fechado},
      {"prazo", [](rede::Fluxo& f) { (void)f.definirPrazo(rede::Relogio::now()); }, TipoErro::Prazo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
    std::promise<void> comecou;
    auto leitor = std::async(std::launch::async, [&] {
      std::uint8_t buf[8];
      comecou.set_value();
      return p.b->ler(buf);
    });
    comecou.get_future().wait();
    std::this_thread::sleep_for(20ms);  // usually blocked by now; either order must work
    c.acao(*p.b);
    ASSERT_EQ(leitor.wait_for(30s), std::future_status::ready);
    auto r = leitor.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, c.esperado) << r.error().texto;
    if (c.esperado == TipoErro::Fechado) {
      EXPECT_EQ(r.error().texto, "use of closed network connection");
      // Writes after close fail the same way; closing again is harmless.
      auto w = p.b->escrever(base::visao("x"));
      ASSERT_FALSE(w);
      EXPECT_EQ(w.error().tipo, TipoErro::Fechado);
      EXPECT_TRUE(p.b->fechar());
    }
  }
}

std::string nomeDoPar(const ::testing::TestParamInfo<Par (*)()>& i) {
  const char* nomes[] = {"TCP", "Local", "TLS", "TLSemTLS"};
  return nomes[i.index];
}

INSTANTIATE_TEST_SUITE_P(Tipos, ContratoFluxo, ::testing::Values(&parTCP, &parLocal, &parTLS, &parTLSemTLS),
                         nomeDoPar);

}  // namespace

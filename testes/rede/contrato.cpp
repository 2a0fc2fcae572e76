// The behaviour every stream shares (end of stream, deadlines, a closing that wakes the
// reader), checked on each kind of stream: TCP, the in-process pair, TLS, TLS inside TLS, the
// direct connection and TLS over it.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "comum/esperar.hpp"
#include "pares.hpp"

using namespace std::chrono_literals;

namespace {

using base::TipoErro;

using Par = testes::ParFluxos;

class ContratoFluxo : public ::testing::TestWithParam<Par (*)()> {};

TEST_P(ContratoFluxo, EcoEFimQuandoOParFecha) {
  Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
  ASSERT_TRUE(p.a->escrever(base::visao("ola")));
  std::uint8_t buf[8];
  ASSERT_TRUE(rede::lerCompleto(*p.b, std::span(buf, 3)));
  EXPECT_EQ(base::texto(std::span(buf, 3)), "ola");
  p.a->fechar();
  auto r = p.b->ler(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Fim);
  EXPECT_EQ(r.error().texto, "EOF");
}

TEST_P(ContratoFluxo, PrazoDeLeituraPassaENaoFicaPreso) {
  Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
  p.b->definirPrazoLeitura(rede::Relogio::now() + 50ms);
  std::uint8_t buf[8];
  auto r = p.b->ler(buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Prazo);
  EXPECT_TRUE(r.error().texto.ends_with("i/o timeout")) << r.error().texto;
  // A passed deadline keeps failing until it is moved; then the stream works again.
  EXPECT_FALSE(p.b->ler(buf));
  p.b->definirPrazoLeitura(rede::semPrazo);
  ASSERT_TRUE(p.a->escrever(base::visao("x")));
  auto n = p.b->ler(buf);
  ASSERT_TRUE(n) << n.error().texto;
  EXPECT_EQ(*n, 1u);
}

TEST_P(ContratoFluxo, PrazoDeEscritaComOParParado) {
  Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
  p.a->definirPrazoEscrita(rede::Relogio::now() + 200ms);
  base::Bytes bloco(1 << 20);
  base::Resultado<std::size_t> r;
  for (int i = 0; i < 256 && (r = p.a->escrever(bloco)); ++i) {
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Prazo);
}

// A deadline already passed fails a write at once and leaves reading alone. Once it is moved,
// writing goes on, except over TLS: the record it sealed and could not send is gone for good.
TEST_P(ContratoFluxo, PrazoDeEscritaJaPassadoFalhaDeImediato) {
  Par p = GetParam()();
  ASSERT_TRUE(p.a && p.b);
  p.a->definirPrazoEscrita(rede::Relogio::now() - 1ms);
  auto w = p.a->escrever(base::visao("x"));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().tipo, TipoErro::Prazo) << w.error().texto;
  EXPECT_TRUE(w.error().texto.ends_with("i/o timeout")) << w.error().texto;
  ASSERT_TRUE(p.b->escrever(base::visao("y")));
  std::uint8_t buf[8];
  ASSERT_TRUE(rede::lerCompleto(*p.a, std::span(buf, 1)));
  EXPECT_EQ(buf[0], 'y');
  if (dynamic_cast<rede::FluxoTLS*>(p.a.get())) return;
  p.a->definirPrazoEscrita(rede::semPrazo);
  ASSERT_TRUE(p.a->escrever(base::visao("z")));
  ASSERT_TRUE(rede::lerCompleto(*p.b, std::span(buf, 1)));
  EXPECT_EQ(buf[0], 'z');
}

// Until `feito` has stood still for a while: the writer is then blocked, as far as one can tell
// from outside. Should it not be yet, the deadline must fail it all the same.
bool parado(const std::atomic<std::size_t>& feito) {
  std::size_t antes = feito.load();
  int quietos = 0;
  return testes::esperarAte(
      [&] {
        std::size_t agora = feito.load();
        quietos = agora == antes ? quietos + 1 : 0;
        antes = agora;
        return quietos >= 5;
      },
      120s);
}

// The peer never reads, so a writer with no deadline ends up blocked; then another thread sets a
// deadline, already passed or still ahead (the writer must wake for it by itself), and it fails
// the blocked write.
TEST_P(ContratoFluxo, PrazoDeEscritaSoltaOEscritorBloqueado) {
  struct Caso {
    const char* nome;
    std::chrono::milliseconds daqui;
  };
  const Caso casos[] = {{"passado", -1ms}, {"adiante", 100ms}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Par p = GetParam()();
    ASSERT_TRUE(p.a && p.b);
    std::atomic<std::size_t> feito{0};
    auto escritor = std::async(std::launch::async, [&] {
      base::Bytes bloco(64 << 10);
      for (;;) {
        auto r = p.a->escrever(bloco);
        if (!r) return r.error();
        feito += *r;
      }
    });
    EXPECT_TRUE(parado(feito)) << feito.load() << " bytes written";
    p.a->definirPrazoEscrita(rede::Relogio::now() + c.daqui);
    if (escritor.wait_for(60s) != std::future_status::ready) {
      p.a->fechar();  // frees the writer, so that the test can end
      FAIL() << "the deadline did not free the writer";
    }
    auto e = escritor.get();
    EXPECT_EQ(e.tipo, TipoErro::Prazo) << e.texto;
  }
}

// Another thread wakes a blocked reader, by closing or by moving the deadline into the past.
TEST_P(ContratoFluxo, LeitorBloqueadoAcorda) {
  struct Caso {
    const char* nome;
    void (*acao)(rede::Fluxo&);
    TipoErro esperado;
  };
  const Caso casos[] = {
      {"fechar", [](rede::Fluxo& f) { f.fechar(); }, TipoErro::Fechado},
      {"prazo", [](rede::Fluxo& f) { f.definirPrazo(rede::Relogio::now()); }, TipoErro::Prazo},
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
      p.b->fechar();
    }
  }
}

std::string nomeDoPar(const ::testing::TestParamInfo<Par (*)()>& i) {
  const char* nomes[] = {"TCP", "Local", "TLS", "TLSemTLS", "Conn", "TLSsobreConn"};
  return nomes[i.index];
}

INSTANTIATE_TEST_SUITE_P(Tipos, ContratoFluxo,
                         ::testing::Values(&testes::parTCP, &testes::parLocal, &testes::parTLS, &testes::parTLSemTLS,
                                           &testes::parConn, &testes::parTLSsobreConn),
                         nomeDoPar);

}  // namespace

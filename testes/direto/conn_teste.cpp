// The connection as a stream: against a bare peer played by hand on a clock the test drives, and
// between two connections through a lossy relay on the real clock.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <future>

#include "apoio.hpp"
#include "comum/esperar.hpp"
#include "rede/tls.hpp"

namespace {

using namespace std::chrono_literals;
using base::TipoErro;
using teste::PontaCrua;
using teste::TempoManual;

base::Resultado<std::size_t> lerOito(direto::Conn& c) {
  std::uint8_t b[8];
  return c.ler(b);
}

struct ConnManual : ::testing::Test {
  TempoManual relogio;
  PontaCrua ponta;
  direto::TokenSessao token = teste::tokenTeste();
  std::unique_ptr<direto::Conn> c;
  std::uint16_t portaConn = 0;

  void SetUp() override {
    auto s = teste::socketLivre();
    portaConn = s->portaLocal();
    c = direto::novaConn(std::move(s), ponta.endereco(), token, relogio).value();
  }
  // Moves the clock and waits until the watchdog has looked at it.
  void avancar(direto::Duracao d) {
    auto antes = c->estatisticas().vigias;
    relogio.avancar(d);
    ASSERT_TRUE(testes::esperarAte([&] { return c->estatisticas().vigias > antes; }, 20s))
        << (c->terminal() ? c->terminal()->texto : "aberta") << " vigias " << antes;
  }
  // Data the connection has acknowledged is known to be processed.
  void entregar(std::uint32_t seq, std::string_view carga) {
    ponta.dados(token, seq, base::visao(carga), portaConn);
    ASSERT_TRUE(ponta.proximo("A"));
  }
};

TEST_F(ConnManual, EscritaViraDatagramasDe1150) {
  ASSERT_EQ(*c->escrever(base::Bytes(2500, 1)), 2500u);
  std::vector<std::pair<std::uint32_t, std::size_t>> vistos;
  for (int i = 0; i < 3; ++i) {
    auto d = ponta.proximo("D");
    ASSERT_TRUE(d);
    vistos.emplace_back(direto::le32(&(*d)[direto::cabecalho]), d->size() - direto::cabecalho - 4);
  }
  EXPECT_EQ(vistos, (std::vector<std::pair<std::uint32_t, std::size_t>>{{0, 1150}, {1, 1150}, {2, 200}}));
  EXPECT_EQ(*c->escrever({}), 0u);
}

TEST_F(ConnManual, EscritorEsperaNoLimiteAteUmRecibo) {
  // 3648 packets fit; the byte after them waits for room.
  auto escrita = std::async(std::launch::async, [&] { return c->escrever(base::Bytes(3648 * 1150 + 1, 2)); });
  ASSERT_TRUE(testes::esperarAte([&] { return c->estatisticas().prox == 3648; }, 20s));
  EXPECT_EQ(escrita.wait_for(50ms), std::future_status::timeout);
  ponta.recibo(token, 1, 0, portaConn);
  ASSERT_EQ(escrita.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(*escrita.get(), 3648u * 1150 + 1);
}

// A writer waiting for room has already sent the first window; closing meanwhile still sends
// the end datagrams and ends the wait.
TEST_F(ConnManual, FecharComEscritorEsperando) {
  auto escrita = std::async(std::launch::async, [&] { return c->escrever(base::Bytes(3648 * 1150 + 1, 2)); });
  ASSERT_TRUE(testes::esperarAte([&] { return c->estatisticas().prox == 3648; }, 20s));
  auto dados = ponta.drenar(100ms);
  EXPECT_EQ(std::count_if(dados.begin(), dados.end(), [](auto& d) { return d[0] == direto::PacoteDados; }),
            std::ptrdiff_t(direto::janelaInicial));
  c->fechar();
  ASSERT_EQ(escrita.wait_for(20s), std::future_status::ready);
  auto w = escrita.get();
  ASSERT_FALSE(w);
  EXPECT_TRUE(w.error().e(TipoErro::Fechado));
  auto fins = ponta.drenar(50ms);
  EXPECT_EQ(std::count_if(fins.begin(), fins.end(), [](auto& d) { return d[0] == direto::PacoteFim; }), 3);
}

TEST_F(ConnManual, PedidoDeLigacaoRepetidoEConfirmado) {
  ponta.enviar(direto::PacoteConfirmar, token, {}, portaConn);
  auto k = ponta.proximo("K");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->size(), direto::cabecalho);
}

TEST_F(ConnManual, DatagramasEstranhosSaoIgnorados) {
  PontaCrua outraPorta;
  auto outroToken = teste::tokenTeste(99);
  const std::uint8_t x[] = {0, 0, 0, 0, 'x'};  // seq 0, "x"
  base::Bytes curto(direto::cabecalho - 1, 'D');
  outraPorta.enviar(direto::PacoteDados, token, x, portaConn);
  ponta.enviar(direto::PacoteDados, outroToken, x, portaConn);
  (void)ponta.socket().enviar(curto, teste::loopback(portaConn));
  // None of them is acknowledged; the next right one is, as the first datagram of seq 0.
  entregar(0, "y");
  std::uint8_t b[8];
  ASSERT_EQ(*c->ler(b), 1u);
  EXPECT_EQ(b[0], 'y');
}

TEST_F(ConnManual, VivoACadaSegundoOcioso) {
  int vivos = 0;
  for (int i = 0; i < 50; ++i) {  // five seconds in steps of 100 ms
    avancar(100ms);
    for (const auto& d : ponta.drenar(5ms)) vivos += d[0] == direto::PacoteVivo;
  }
  for (const auto& d : ponta.drenar(20ms)) vivos += d[0] == direto::PacoteVivo;
  // At 0.1 s (nothing sent since the zero time), then after each full second: 1.2, 2.3, 3.4, 4.5.
  EXPECT_EQ(vivos, 5);
}

TEST_F(ConnManual, PrazosDeLeitura) {
  // Already past, nothing buffered: at once.
  c->definirPrazoLeitura(relogio.agora() - 1ms);
  auto r = lerOito(*c);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().e(TipoErro::Prazo)) << r.error().texto;
  // Past, but data buffered: the data.
  entregar(0, "abc");
  std::uint8_t b[8];
  ASSERT_EQ(*c->ler(b), 3u);
  // In the future: blocks until the clock passes it. definirPrazo sets the write deadline too,
  // so writing goes on until then and fails after.
  c->definirPrazo(relogio.agora() + 5s);
  auto leitura = std::async(std::launch::async, [&] { return lerOito(*c); });
  EXPECT_EQ(leitura.wait_for(30ms), std::future_status::timeout);
  ASSERT_EQ(*c->escrever(base::bytesDe("w")), 1u);
  relogio.avancar(5s);
  ASSERT_EQ(leitura.wait_for(20s), std::future_status::ready);
  auto l = leitura.get();
  ASSERT_FALSE(l);
  EXPECT_TRUE(l.error().e(TipoErro::Prazo));
  auto w = c->escrever(base::bytesDe("w"));
  ASSERT_FALSE(w);
  EXPECT_TRUE(w.error().e(TipoErro::Prazo));
  // Cleared: waits for data again.
  c->definirPrazoLeitura(rede::semPrazo);
  auto outra = std::async(std::launch::async, [&] { return lerOito(*c); });
  entregar(1, "z");
  ASSERT_EQ(outra.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(*outra.get(), 1u);
}

// Write deadlines, on the connection's own clock. One already passed fails a write before it
// queues anything. A writer waiting for room is failed by a deadline it knew when it began, or by
// one set while it waits (so setting it must wake the writer to recompute its wait). What it had
// queued by then stays queued, as in a socket's buffer, and the next write follows it.
TEST_F(ConnManual, PrazosDeEscrita) {
  c->definirPrazoEscrita(relogio.agora() - 1ms);
  auto w = c->escrever(base::bytesDe("x"));
  ASSERT_FALSE(w);
  EXPECT_TRUE(w.error().e(TipoErro::Prazo)) << w.error().texto;
  EXPECT_EQ(c->estatisticas().prox, 0u);

  using Acao = void (*)(direto::Conn&, TempoManual&);
  struct Caso {
    const char* nome;
    Acao antes, enquantoEspera;
  };
  const Caso casos[] = {
      {"sabido antes", [](direto::Conn& c, TempoManual& r) { c.definirPrazoEscrita(r.agora() + 5s); },
       [](direto::Conn&, TempoManual& r) { r.avancar(5s); }},
      {"posto adiante enquanto espera", [](direto::Conn&, TempoManual&) {},
       [](direto::Conn& c, TempoManual& r) {
         c.definirPrazoEscrita(r.agora() + 1s);
         r.avancar(1s);
       }},
      {"posto no passado enquanto espera", [](direto::Conn&, TempoManual&) {},
       [](direto::Conn& c, TempoManual& r) { c.definirPrazoEscrita(r.agora() - 1ms); }},
      {"definirPrazo enquanto espera", [](direto::Conn&, TempoManual&) {},
       [](direto::Conn& c, TempoManual& r) { c.definirPrazo(r.agora()); }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    SetUp();
    caso.antes(*c, relogio);
    // 3648 packets fit; the byte after them waits for room.
    auto escrita = std::async(std::launch::async, [&] { return c->escrever(base::Bytes(3648 * 1150 + 1, 2)); });
    ASSERT_TRUE(testes::esperarAte([&] { return c->estatisticas().prox == 3648; }, 20s));
    EXPECT_EQ(escrita.wait_for(50ms), std::future_status::timeout);
    caso.enquantoEspera(*c, relogio);
    ASSERT_EQ(escrita.wait_for(20s), std::future_status::ready);
    auto r = escrita.get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().e(TipoErro::Prazo)) << r.error().texto;
    EXPECT_EQ(c->estatisticas().prox, 3648u);
    c->definirPrazo(rede::semPrazo);
    ponta.recibo(token, 1, 0, portaConn);
    ASSERT_EQ(*c->escrever(base::bytesDe("z")), 1u);
    EXPECT_EQ(c->estatisticas().prox, 3649u);
  }
}

TEST_F(ConnManual, FimDoOutroLado) {
  entregar(0, "resto");
  ponta.enviar(direto::PacoteFim, token, {}, portaConn);
  ASSERT_TRUE(testes::esperarAte([&] { return c->terminal().has_value(); }, 20s));
  std::uint8_t b[16];
  ASSERT_EQ(*c->ler(b), 5u);
  auto r = c->ler(b);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().e(TipoErro::Fim));
  auto w = c->escrever(base::bytesDe("x"));
  ASSERT_FALSE(w);
  EXPECT_TRUE(w.error().e(TipoErro::Fim));
  // Closing still tells the peer, three times.
  ponta.drenar(5ms);
  c->fechar();
  auto fins = ponta.drenar(50ms);
  EXPECT_EQ(std::count_if(fins.begin(), fins.end(), [](auto& d) { return d[0] == direto::PacoteFim; }), 3);
}

TEST_F(ConnManual, FecharLocalmente) {
  auto leitura = std::async(std::launch::async, [&] { return lerOito(*c); });
  c->fechar();
  c->fechar();  // again: nothing more
  ASSERT_EQ(leitura.wait_for(20s), std::future_status::ready);
  auto r = leitura.get();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().e(TipoErro::Fechado));
  auto w = c->escrever(base::bytesDe("x"));
  ASSERT_FALSE(w);
  EXPECT_TRUE(w.error().e(TipoErro::Fechado));
  auto fins = ponta.drenar(50ms);
  EXPECT_EQ(std::count_if(fins.begin(), fins.end(), [](auto& d) { return d[0] == direto::PacoteFim; }), 3);
}

TEST_F(ConnManual, SemRespostaPor15sCai) {
  // What arrives at 10 s decides: only the right peer's datagram counts as life.
  enum Quem { Ninguem, OutraPorta, OutroToken, OPar };
  for (Quem quem : {Ninguem, OutraPorta, OutroToken, OPar}) {
    SCOPED_TRACE(int(quem));
    SetUp();
    auto leitura = std::async(std::launch::async, [&] { return lerOito(*c); });
    for (int i = 0; i < 10; ++i) avancar(1s);
    PontaCrua outra;
    switch (quem) {
      case Ninguem:
        break;
      case OutraPorta:
        outra.enviar(direto::PacoteVivo, token, {}, portaConn);
        break;
      case OutroToken:
        ponta.enviar(direto::PacoteVivo, teste::tokenTeste(3), {}, portaConn);
        break;
      case OPar:
        entregar(0, "");
        break;
    }
    for (int i = 0; i < 5; ++i) avancar(1s);
    EXPECT_FALSE(c->terminal().has_value()) << "15 s is not more than 15 s";
    relogio.avancar(10ms);
    if (quem == OPar) {  // its silence began at 10 s
      for (int i = 0; i < 9; ++i) avancar(1s);
      EXPECT_FALSE(c->terminal().has_value());
      relogio.avancar(1s);
    }
    ASSERT_TRUE(testes::esperarAte([&] { return c->terminal().has_value(); }, 20s));
    ASSERT_EQ(leitura.wait_for(20s), std::future_status::ready);
    auto r = leitura.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, direto::textoCaiu);
    auto w = c->escrever(base::bytesDe("x"));
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().texto, direto::textoCaiu);
    // No end datagrams after the connection fell.
    ponta.drenar(5ms);
    c->fechar();
    for (const auto& d : ponta.drenar(30ms)) EXPECT_NE(d[0], direto::PacoteFim);
  }
}

TEST_F(ConnManual, DadosSemReciboPor15sCaiMesmoComVivos) {
  // The peer answers every second (so it is never silent) and acknowledges the data or not.
  for (bool reconhece : {false, true}) {
    SCOPED_TRACE(reconhece ? "reconhece" : "nunca reconhece");
    SetUp();
    ASSERT_TRUE(c->escrever(base::bytesDe("dados em voo")));
    auto leitura = std::async(std::launch::async, [&] { return lerOito(*c); });
    auto vivo = [&] {
      if (reconhece) ponta.recibo(token, 1, 0, portaConn);
      // A request to confirm is answered, so its arrival is known before the clock moves on.
      ponta.enviar(direto::PacoteConfirmar, token, {}, portaConn);
      ASSERT_TRUE(ponta.proximo("K"));
    };
    for (int i = 0; i < 15; ++i) {
      vivo();
      avancar(1s);
    }
    EXPECT_FALSE(c->terminal().has_value()) << "15 s is not more than 15 s";
    vivo();
    avancar(10ms);
    if (reconhece) {
      for (int i = 0; i < 10; ++i) {
        vivo();
        avancar(1s);
      }
      EXPECT_FALSE(c->terminal().has_value()) << c->terminal()->texto;
      c->fechar();
      continue;
    }
    ASSERT_TRUE(testes::esperarAte([&] { return c->terminal().has_value(); }, 20s));
    ASSERT_EQ(leitura.wait_for(20s), std::future_status::ready);
    auto r = leitura.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, direto::textoCaiu);
  }
}

#if !defined(_WIN32)
// fork, setuid and RLIMIT_NPROC have no Windows counterpart.
// In a child that may start no thread at all (a user with a process limit of zero): the
// connection is an error value, not an exception that ends the program.
TEST(ConnSemThreads, FalhaAoIniciarEErro) {
  if (::geteuid() != 0) GTEST_SKIP() << "precisa de root para trocar de usuário no processo filho";
  auto s = teste::socketLivre();
  PontaCrua ponta;
  pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    rlimit zero{0, 0};
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &zero) != 0) ::_exit(77);
    int r = 1;
    try {
      auto c = direto::novaConn(std::move(s), ponta.endereco(), teste::tokenTeste());
      r = !c && c.error().texto.starts_with("conexão direta: não foi possível iniciar uma thread") ? 0 : 2;
    } catch (...) {
      r = 3;
    }
    ::_exit(r);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(filho, &st, 0), filho);
  ASSERT_TRUE(WIFEXITED(st)) << st;
  if (WEXITSTATUS(st) == 77) GTEST_SKIP() << "o filho não conseguiu trocar de usuário";
  EXPECT_EQ(WEXITSTATUS(st), 0) << "2: a conexão começou mesmo assim; 3: exceção";
}
#endif

TEST_F(ConnManual, NumerosDaoAVoltaNumaConexao) {
  auto s = teste::socketLivre();
  portaConn = s->portaLocal();
  c = direto::novaConn(std::move(s), ponta.endereco(), token, relogio, std::pair{0xFFFFFFFFu, 0xFFFFFFFFu}).value();
  entregar(0, "b");
  entregar(0xFFFFFFFFu, "a");
  std::uint8_t b[4];
  ASSERT_EQ(*c->ler(b), 2u);
  EXPECT_EQ(base::texto(base::Visao(b, 2)), "ab");
  ASSERT_TRUE(c->escrever(base::Bytes(1200, 0)));
  for (std::uint32_t esperado : {0xFFFFFFFFu, 0u}) {
    auto d = ponta.proximo("D");
    ASSERT_TRUE(d);
    EXPECT_EQ(direto::le32(&(*d)[direto::cabecalho]), esperado);
  }
  ponta.recibo(token, 1, 0, portaConn);
  ASSERT_TRUE(testes::esperarAte([&] { return c->estatisticas().emVoo == 0; }, 20s));
}

// Real clock from here on.

TEST(ConnPar, FecharEntregaOQueJaChegouDepoisFim) {
  auto p = teste::ligar({});
  ASSERT_TRUE(p.a->escrever(base::Bytes(5000, 7)));
  ASSERT_TRUE(testes::esperarAte([&] { return p.b->estatisticas().naoLidos == 5000; }, 20s));
  p.a->fechar();
  ASSERT_TRUE(testes::esperarAte([&] { return p.b->terminal().has_value(); }, 20s));
  std::vector<std::uint8_t> b(8000);
  std::size_t total = 0;
  for (;;) {
    auto r = p.b->ler(b);
    if (!r) {
      EXPECT_TRUE(r.error().e(TipoErro::Fim)) << r.error().texto;
      break;
    }
    total += *r;
  }
  EXPECT_EQ(total, 5000u);
  auto w = p.b->escrever(base::bytesDe("x"));
  ASSERT_FALSE(w);
  EXPECT_TRUE(w.error().e(TipoErro::Fim));
}

TEST(ConnPar, LeitorQueParaEDepoisVoltaRecebeTudo) {
  // The reader stays away until 16 MiB are unread: new data is dropped, and retransmission brings
  // it back once the reader catches up.
  constexpr std::size_t total = 20u << 20;
  auto p = teste::ligar({});
  auto escrita = std::async(std::launch::async, [&] {
    teste::Sha256 h;
    base::Bytes bloco(64 << 10);
    std::uint64_t semente = 77;
    for (std::size_t feito = 0; feito < total; feito += bloco.size()) {
      teste::preencher(bloco, semente);
      h.por(bloco);
      if (!p.a->escrever(bloco)) return std::string("erro");
    }
    return h.fim();
  });
  ASSERT_TRUE(testes::esperarAte([&] { return p.b->estatisticas().naoLidos >= direto::maxRecebido; }, 120s));
  p.b->definirPrazoLeitura(rede::Relogio::now() + 300s);
  teste::Sha256 h;
  std::vector<std::uint8_t> b(1 << 16);
  for (std::size_t feito = 0; feito < total;) {
    auto r = p.b->ler(std::span(b).first(std::min(b.size(), total - feito)));
    ASSERT_TRUE(r) << r.error().texto;
    h.por(base::Visao(b.data(), *r));
    feito += *r;
  }
  EXPECT_EQ(h.fim(), escrita.get());
}

struct CasoVolume {
  const char* nome;
  teste::CondicoesRede rede;
  // Socket to socket with no relay between, so that runs of datagrams leave segmented and arrive
  // grouped where the kernel can; or, `simples`, each in a call of its own.
  bool direta = false, simples = false;
};

void PrintTo(const CasoVolume& c, std::ostream* o) { *o << c.nome; }

class ConnVolume : public ::testing::TestWithParam<CasoVolume> {};

// Bytes each way. A sanitizer slows every byte many times over, and so does Wine, where each
// socket call is a round trip to its server: 8 MiB there, which still crosses the wrap of the
// send ring (4096 slots of 1150 bytes, about 4.7 MiB).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
constexpr std::size_t volumeTroca = 8u << 20;
#else
constexpr std::size_t volumeTroca = 64u << 20;
#endif

// volumeTroca each way at once, compared by SHA-256 at both ends.
TEST_P(ConnVolume, VolumeNosDoisSentidos) {
  constexpr std::size_t total = volumeTroca;
  auto p = GetParam().direta ? teste::ligarDireto(GetParam().simples) : teste::ligar(GetParam().rede);
  auto limite = rede::Relogio::now() + 600s;
  p.a->definirPrazoLeitura(limite);
  p.b->definirPrazoLeitura(limite);
  auto enviar = [&](direto::Conn& c, std::uint64_t semente) {
    teste::Sha256 h;
    base::Bytes bloco(64 << 10);
    for (std::size_t feito = 0; feito < total; feito += bloco.size()) {
      teste::preencher(bloco, semente);
      h.por(bloco);
      auto r = c.escrever(bloco);
      if (!r) return "erro: " + r.error().texto;
    }
    return h.fim();
  };
  auto receber = [&](direto::Conn& c) {
    teste::Sha256 h;
    std::vector<std::uint8_t> b(100000);
    for (std::size_t feito = 0; feito < total;) {
      auto r = c.ler(std::span(b).first(std::min(b.size(), total - feito)));
      if (!r) return "erro: " + r.error().texto;
      h.por(base::Visao(b.data(), *r));
      feito += *r;
    }
    return h.fim();
  };
  auto ea = std::async(std::launch::async, enviar, std::ref(*p.a), 1);
  auto eb = std::async(std::launch::async, enviar, std::ref(*p.b), 2);
  auto ra = std::async(std::launch::async, receber, std::ref(*p.a));
  auto rb = std::async(std::launch::async, receber, std::ref(*p.b));
  const std::string enviadoA = ea.get(), enviadoB = eb.get();
  EXPECT_EQ(rb.get(), enviadoA);
  EXPECT_EQ(ra.get(), enviadoB);
  const auto sa = p.a->estatisticas(), sb = p.b->estatisticas();
  if (GetParam().rede.perda > 0) {
    EXPECT_GT(sa.reenvios + sb.reenvios, 0u);
  }
  RecordProperty("reenvios", std::to_string(sa.reenvios + sb.reenvios));
}

INSTANTIATE_TEST_SUITE_P(
    Conn, ConnVolume,
    ::testing::Values(CasoVolume{"limpo", {}}, CasoVolume{"direta", {}, true},
                      CasoVolume{"diretaSimples", {}, true, true},
                      CasoVolume{"perda5", {.perda = 0.05, .duplicar = 0.01, .reordenar = 0.01, .semente = 5}},
                      CasoVolume{"perda20", {.perda = 0.20, .duplicar = 0.02, .reordenar = 0.02, .semente = 20}}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(ConnPar, TlsPorCimaDaConexao) {
  auto id = rede::gerarIdentidade("agente.teste");
  ASSERT_TRUE(id) << id.error().texto;
  auto p = teste::ligar({.perda = 0.05, .reordenar = 0.02, .semente = 9});
  auto servidor = std::async(std::launch::async, [&]() -> std::string {
    auto s = rede::servidorTLS(std::move(p.b), *id);
    if (!s) return "handshake: " + s.error().texto;
    std::vector<std::uint8_t> b(1 << 20);
    // Echoes 1 MiB back.
    std::size_t feito = 0;
    while (feito < (1u << 20)) {
      auto r = (*s)->ler(std::span(b).subspan(feito));
      if (!r) return "ler: " + r.error().texto;
      feito += *r;
    }
    auto w = (*s)->escrever(b);
    if (!w) return "escrever: " + w.error().texto;
    std::uint8_t x[1];
    auto fim = (*s)->ler(x);  // the client closes: end of stream
    return fim ? "dados depois do fim" : fim.error().texto;
  });
  auto cliente = rede::clienteTLS(std::move(p.a), {});
  ASSERT_TRUE(cliente) << cliente.error().texto;
  base::Bytes dados(1 << 20);
  std::uint64_t semente = 3;
  teste::preencher(dados, semente);
  ASSERT_TRUE((*cliente)->escrever(dados));
  base::Bytes volta(dados.size());
  ASSERT_TRUE(rede::lerCompleto(**cliente, volta));
  EXPECT_TRUE(volta == dados);
  EXPECT_FALSE((*cliente)->certificadoPar().empty());
  (*cliente)->fechar();
  EXPECT_EQ(servidor.get(), "EOF");
}

}  // namespace

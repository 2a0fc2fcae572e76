// The arithmetic of the connection, driven step by step with explicit times.
#include <gtest/gtest.h>

#include "apoio.hpp"
#include "direto/motor.hpp"

namespace {

using namespace std::chrono_literals;
using direto::Duracao;
using direto::Motor;

struct Capturados final : direto::Saida {
  std::vector<base::Bytes> d;
  void enviar(base::Visao b) override { d.emplace_back(b.begin(), b.end()); }
  std::vector<base::Bytes> doTipo(std::uint8_t t) const {
    std::vector<base::Bytes> v;
    for (const auto& b : d)
      if (b[0] == t) v.push_back(b);
    return v;
  }
};

std::uint32_t seqDe(const base::Bytes& d) { return direto::le32(&d[direto::cabecalho]); }
std::pair<std::uint32_t, std::uint64_t> reciboDe(const base::Bytes& d) {
  return {direto::le32(&d[direto::cabecalho]), direto::le64(&d[direto::cabecalho + 4])};
}

struct DiretoMotor : ::testing::Test {
  Capturados saida;
  rede::Instante t0 = rede::Instante(std::chrono::hours(1000));
  Motor m{saida, teste::tokenTeste(), t0};
  base::Bytes pedaco = base::Bytes(direto::maxDados, 0x5a);

  void escrever(int pacotes, rede::Instante quando) {
    for (int i = 0; i < pacotes; ++i) m.enfileirar(pedaco, quando);
  }
};

TEST_F(DiretoMotor, LimiteDoEscritorEm3648Pacotes) {
  const struct {
    int pacotes;
    bool cheio;
  } casos[] = {{3646, false}, {1, false}, {1, true}};  // 3647 in: one more fits; 3648 in: wait
  for (const auto& c : casos) {
    escrever(c.pacotes, t0);
    EXPECT_EQ(m.cheio(), c.cheio) << "after " << m.estatisticas().prox << " packets";
  }
  // One acknowledgment frees room again.
  m.recibo(1, 0, t0 + 1ms);
  EXPECT_FALSE(m.cheio());
}

TEST_F(DiretoMotor, NumerosDeSequenciaDaoAVolta) {
  m.comecarEm(0xFFFFFFFEu, 0xFFFFFFFEu);
  escrever(4, t0);
  std::vector<std::uint32_t> seqs;
  for (const auto& d : saida.doTipo(direto::PacoteDados)) seqs.push_back(seqDe(d));
  EXPECT_EQ(seqs, (std::vector<std::uint32_t>{0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}));
  // A cumulative acknowledgment past the wrap covers all four (signed difference).
  m.recibo(2, 0, t0 + 1ms);
  EXPECT_EQ(m.estatisticas().emVoo, 0u);
  EXPECT_EQ(m.estatisticas().base, 2u);

  // Reception across the wrap (unsigned difference).
  const std::uint8_t um[] = {1}, dois[] = {2}, tres[] = {3};
  m.chegou(0, tres, t0);
  m.chegou(0xFFFFFFFFu, dois, t0);
  EXPECT_EQ(m.naoLidos(), 0u);
  m.chegou(0xFFFFFFFEu, um, t0);
  std::uint8_t lido[3];
  ASSERT_EQ(m.ler(lido), 3u);
  EXPECT_EQ(base::Bytes(lido, lido + 3), (base::Bytes{1, 2, 3}));
  EXPECT_EQ(m.estatisticas().esperado, 1u);
}

TEST_F(DiretoMotor, JanelaDeRecepcao) {
  const struct {
    std::uint32_t esperado;
    std::uint32_t delta;  // seq − esperado, modulo 2^32
    bool guardado;
  } casos[] = {
      {0, 8191, true},           {0, 8192, false},           {0, 0xFFFFFFFFu, false},  // old repeat
      {0xFFFFF000u, 8191, true}, {0xFFFFF000u, 8192, false}, {5, 0x80000000u, false},
  };
  for (const auto& c : casos) {
    Capturados s;
    Motor r(s, teste::tokenTeste(), t0);
    r.comecarEm(0, c.esperado);
    const std::uint8_t x[] = {9};
    r.chegou(c.esperado + c.delta, x, t0);
    EXPECT_EQ(r.estatisticas().guardados, c.guardado ? 1u : 0u) << c.esperado << "+" << c.delta;
    // Dropped or kept, the answer is an acknowledgment with the current esperado.
    ASSERT_EQ(s.d.size(), 1u);
    EXPECT_EQ(reciboDe(s.d[0]).first, c.esperado);
  }
}

TEST_F(DiretoMotor, LeitorAtrasadoEm16MiBDescartaOsNovos) {
  const struct {
    std::size_t naoLidos;
    bool aceito;
  } casos[] = {{direto::maxRecebido - 1, true}, {direto::maxRecebido, false}};
  for (const auto& c : casos) {
    Capturados s;
    Motor r(s, teste::tokenTeste(), t0);
    r.chegou(0, base::Bytes(c.naoLidos, 1), t0);
    const std::uint8_t x[] = {2};
    r.chegou(1, x, t0);
    EXPECT_EQ(r.naoLidos(), c.naoLidos + (c.aceito ? 1 : 0));
    EXPECT_EQ(reciboDe(s.d.back()).first, c.aceito ? 2u : 1u);
  }
}

TEST_F(DiretoMotor, MapaDosGuardados) {
  m.comecarEm(0, 1);
  const struct {
    std::uint32_t seq;
    std::uint32_t proximo;
    std::uint64_t mapa;
  } passos[] = {{2, 1, 1}, {3, 1, 3}, {4, 1, 7}, {3, 1, 7}, {1, 5, 0}, {1, 5, 0}};
  for (const auto& p : passos) {
    saida.d.clear();
    const std::uint8_t x[] = {std::uint8_t(p.seq)};
    m.chegou(p.seq, x, t0);
    ASSERT_EQ(saida.d.size(), 1u);
    EXPECT_EQ(reciboDe(saida.d[0]), std::make_pair(p.proximo, p.mapa)) << "after seq " << p.seq;
  }
  std::uint8_t lido[8];
  ASSERT_EQ(m.ler(lido), 4u);  // the repeats were neither stored twice nor delivered twice
  EXPECT_EQ(base::Bytes(lido, lido + 4), (base::Bytes{1, 2, 3, 4}));
}

TEST_F(DiretoMotor, BuffersSeguemOsPacotesEmUsoNaoOsNumeros) {
  // Far more numbers than either ring has slots pass through, never more than two packets in use at
  // once: the payload buffers are those two, reused, and each byte still arrives in its place.
  const std::uint32_t n = 3 * direto::janelaRecibo;
  for (std::uint32_t s = 0; s < n; ++s) {
    m.enfileirar(pedaco, t0);
    m.recibo(s + 1, 0, t0 + 1ms);
  }
  base::Bytes lido(4);
  for (std::uint32_t s = 0; s < n; s += 2) {  // each pair arrives swapped: one held at a time
    const std::uint8_t a[] = {std::uint8_t(s), std::uint8_t(s >> 8)};
    const std::uint8_t b[] = {std::uint8_t(s + 1), std::uint8_t((s + 1) >> 8)};
    m.chegou(s + 1, b, t0);
    m.chegou(s, a, t0);
    ASSERT_EQ(m.ler(lido), 4u) << "at " << s;
    EXPECT_EQ(lido, (base::Bytes{a[0], a[1], b[0], b[1]})) << "at " << s;
  }
  EXPECT_EQ(m.estatisticas().emVoo, 0u);
  EXPECT_LE(m.estatisticas().buffers, 2u);
}

TEST_F(DiretoMotor, RetransmissaoRapida) {
  // Packet 10 waits since t0; 11..13 were sent 1 ms before the acknowledgment, so their samples
  // pull srtt down from 100 ms to 67.4 ms and the limit is srtt + srtt/4 + 2 ms ≈ 86.2 ms.
  const struct {
    Duracao idade;
    bool reenvia;
  } casos[] = {{50ms, false}, {86ms, false}, {87ms, true}, {200ms, true}};
  for (const auto& c : casos) {
    Capturados s;
    Motor r(s, teste::tokenTeste(), t0);
    r.comecarEm(10, 0);
    r.enfileirar(pedaco, t0);
    for (int i = 0; i < 3; ++i) r.enfileirar(pedaco, t0 + c.idade - 1ms);
    s.d.clear();
    r.recibo(10, 0b111, t0 + c.idade);
    auto dados = s.doTipo(direto::PacoteDados);
    ASSERT_EQ(dados.size(), c.reenvia ? 1u : 0u) << "age " << c.idade.count();
    const auto e = r.estatisticas();
    if (c.reenvia) {
      EXPECT_EQ(seqDe(dados[0]), 10u);
      EXPECT_EQ(e.reenvios, 1u);
      EXPECT_DOUBLE_EQ(e.janela, 35 * 0.7);  // three acknowledged in slow start, then one reduction
    } else {
      EXPECT_DOUBLE_EQ(e.janela, 35);
    }
  }
}

TEST_F(DiretoMotor, RetransmissaoRapidaPedeTresAcima) {
  // Holes with fewer than three acknowledged packets above them are left to the timer; the count
  // of packets above is never reset on the way down.
  const struct {
    std::uint64_t mapa;  // bit i: packet 11 + i
    std::vector<std::uint32_t> reenviados;
  } casos[] = {
      {0b011, {}},
      {0b111, {10}},
      {0b1110, {11, 10}},
      {0b1011, {10}},       // the hole at 13 has only 14 above it
      {0b10110, {11, 10}},  // 14 has one above, 11 has three
      {0b111000111, {16, 15, 14, 10}},
  };
  for (const auto& c : casos) {
    Capturados s;
    Motor r(s, teste::tokenTeste(), t0);
    r.comecarEm(10, 0);
    for (int i = 0; i < 12; ++i) r.enfileirar(pedaco, t0);
    s.d.clear();
    r.recibo(10, c.mapa, t0 + 1s);
    std::vector<std::uint32_t> seqs;
    for (const auto& d : s.doTipo(direto::PacoteDados)) seqs.push_back(seqDe(d));
    EXPECT_EQ(seqs, c.reenviados) << "map " << c.mapa;
  }
}

// Acknowledges everything sent, round after round, each packet 100 ms after it left, so that
// srtt stays at 100 ms.
void entregarTudo(Motor& r, rede::Instante& t) {
  for (auto e = r.estatisticas(); e.emVoo + e.naFila > 0; e = r.estatisticas()) {
    t += 100ms;
    r.recibo(e.base + std::uint32_t(e.emVoo), 0, t);
  }
}

TEST_F(DiretoMotor, UmaReducaoPorSrtt) {
  auto t = t0;
  escrever(68, t);
  entregarTudo(m, t);
  ASSERT_DOUBLE_EQ(m.estatisticas().janela, 100);
  ASSERT_EQ(m.estatisticas().srtt, 100ms);
  const struct {
    Duracao depois;  // of the first loss
    double janela;
  } passos[] = {
      {0ms, 70},        {99ms, 70},  // a second loss within srtt changes nothing
      {100ms, 49},      {200ms, 34.3},    {300ms, 24.01}, {400ms, 16.807},
      {500ms, 11.7649}, {600ms, 8.23543}, {700ms, 8},  // 5.76 is raised to the floor
      {800ms, 8},
  };
  for (const auto& p : passos) {
    m.perda(t + p.depois);
    EXPECT_NEAR(m.estatisticas().janela, p.janela, 1e-9) << p.depois.count();
    EXPECT_NEAR(m.estatisticas().limiar, p.janela, 1e-9) << p.depois.count();
  }
}

TEST_F(DiretoMotor, CrescimentoDaJanela) {
  // Slow start: 32 acknowledged packets double the window.
  auto t = t0;
  escrever(32, t);
  entregarTudo(m, t);
  EXPECT_DOUBLE_EQ(m.estatisticas().janela, 64);

  // At or above the threshold each acknowledged packet adds 1/janela.
  Capturados s;
  Motor r(s, teste::tokenTeste(), t0);
  r.perda(t0);  // janela = limiar = 22.4
  const double antes = r.estatisticas().janela;
  ASSERT_DOUBLE_EQ(antes, 22.4);
  for (int i = 0; i < 3; ++i) r.enfileirar(pedaco, t0);
  r.recibo(3, 0, t0 + 1ms);
  double esperado = antes;
  for (int i = 0; i < 3; ++i) esperado += 1 / esperado;
  EXPECT_DOUBLE_EQ(r.estatisticas().janela, esperado);
}

TEST_F(DiretoMotor, JanelaNaoPassaDe4096) {
  auto t = t0;
  for (int rodada = 0; rodada < 2; ++rodada) {
    escrever(3000, t);
    entregarTudo(m, t);
  }
  EXPECT_DOUBLE_EQ(m.estatisticas().janela, direto::janelaMaxima);
}

TEST_F(DiretoMotor, SrttERto) {
  const struct {
    Duracao amostra;
    bool reenviado;
    Duracao srtt, rto;
  } casos[] = {
      {20ms, false, 90ms, 230ms},
      {100ms, false, 100ms, 250ms},
      {1ms + 3ns, false, Duracao(87'625'000), Duracao(225'250'000)},  // truncated: (7×100ms + 1.000003ms)/8
      {20ms, true, 100ms, 300ms},                                     // a packet sent twice gives no sample
  };
  for (const auto& c : casos) {
    Capturados s;
    Motor r(s, teste::tokenTeste(), t0);
    r.enfileirar(pedaco, t0);
    if (c.reenviado) r.vigiar(t0 + 301ms);  // a timeout sends it again
    auto enviado = c.reenviado ? t0 + 301ms : t0;
    r.recibo(1, 0, enviado + c.amostra);
    auto e = r.estatisticas();
    EXPECT_EQ(e.srtt, c.srtt) << c.amostra.count();
    if (!c.reenviado) {
      EXPECT_EQ(e.rto, c.rto) << c.amostra.count();
    }
  }
}

TEST_F(DiretoMotor, BackoffAte3s) {
  escrever(1, t0);
  const Duracao esperados[] = {600ms, 1200ms, 2400ms, 4800ms, 4800ms};
  auto t = t0;
  for (auto rto : esperados) {
    auto antes = m.estatisticas().rto;
    // A tick before the timeout changes nothing.
    m.vigiar(t + antes);
    EXPECT_EQ(m.estatisticas().rto, antes);
    t += antes + 1ms;
    m.vigiar(t);
    EXPECT_EQ(m.estatisticas().rto, rto);
  }
  EXPECT_EQ(m.estatisticas().reenvios, 5u);
}

TEST_F(DiretoMotor, ReciboDeNumerosNuncaEnviadosEIgnorado) {
  const struct {
    std::uint32_t proximo;
    std::uint64_t mapa;
    std::size_t emVoo;  // of 5 sent
  } casos[] = {
      {6, ~0ull, 5}, {1000, ~0ull, 5}, {0x80000000u, 0, 5}, {0x7FFFFFFFu, 0, 5}, {5, 0, 0},  // all five: fine
      {3, 0b1, 1},                                                                           // 0,1,2 and 4
  };
  for (const auto& c : casos) {
    Capturados s;
    Motor r(s, teste::tokenTeste(), t0);
    for (int i = 0; i < 5; ++i) r.enfileirar(pedaco, t0);
    r.recibo(c.proximo, c.mapa, t0 + 1ms);
    EXPECT_EQ(r.estatisticas().emVoo, c.emVoo) << c.proximo;
    EXPECT_EQ(r.estatisticas().base, c.emVoo == 5 ? 0u : c.proximo) << c.proximo;
  }
  // Nor may an acknowledgment cover numbered data still waiting in the queue, never sent.
  Capturados s;
  Motor r(s, teste::tokenTeste(), t0);
  for (int i = 0; i < 40; ++i) r.enfileirar(pedaco, t0);  // 32 sent, 8 queued
  r.recibo(40, 0, t0 + 1ms);
  EXPECT_EQ(r.estatisticas().base, 0u);
  EXPECT_EQ(r.estatisticas().emVoo, 32u);
}

TEST_F(DiretoMotor, VivoDepoisDeUmSegundoCalado) {
  // The first tick sends one at once: nothing has been sent since the zero time.
  const struct {
    Duracao quando;
    bool vivo;
  } passos[] = {{10ms, true}, {1010ms, false}, {1011ms, true}, {1500ms, false}, {2100ms, true}};
  for (const auto& p : passos) {
    saida.d.clear();
    m.vigiar(t0 + p.quando);
    EXPECT_EQ(saida.doTipo(direto::PacoteVivo).size(), p.vivo ? 1u : 0u) << p.quando.count();
  }
  // Silence counts from the last datagram taken.
  EXPECT_EQ(m.vigiar(t0 + 20s), 20s);
  m.receber(direto::PacoteVivo, {}, t0 + 19s);
  EXPECT_EQ(m.vigiar(t0 + 20s), 1s);
}

TEST_F(DiretoMotor, DatagramasCurtosSoRenovamAVida) {
  const struct {
    std::uint8_t tipo;
    std::size_t corpo;
  } casos[] = {{direto::PacoteRecibo, 11}, {direto::PacoteDados, 3}, {'Z', 50}};
  for (const auto& c : casos) {
    escrever(1, t0);
    saida.d.clear();
    base::Bytes corpo(c.corpo, 0);
    auto e = m.receber(c.tipo, corpo, t0 + 5s);
    EXPECT_FALSE(e.legivel || e.espaco || e.fim);
    EXPECT_TRUE(saida.d.empty());
    EXPECT_EQ(m.vigiar(t0 + 5s), 0s);
  }
}

TEST_F(DiretoMotor, DadosSemReciboParamMesmoComOParVivo) {
  // A peer that still sends keepalives (its silence stays short) but acknowledges nothing: the
  // data's own clock runs from the start of the flight and only an acknowledgment resets it.
  enum Acao { Nada, Vivo, Recibo, Escrever };
  const struct {
    Duracao quando;
    Acao acao;
    std::uint32_t proximo;  // of the acknowledgment
    Duracao semAvanco;
  } passos[] = {
      {1s, Nada, 0, 0s},       // nothing in flight
      {2s, Escrever, 0, 0s},   // two packets leave at 2 s
      {9s, Vivo, 0, 7s},       // life, no progress
      {17s, Vivo, 0, 15s},     // retransmissions meanwhile are no progress either
      {18s, Recibo, 1, 0s},    // the first one is taken
      {34s, Vivo, 0, 16s},     // over the limit while the peer is plainly alive
      {35s, Recibo, 2, 0s},    // all taken: nothing in flight
      {45s, Escrever, 0, 0s},  // a new flight starts its own clock
      {48s, Nada, 0, 3s},
  };
  for (const auto& p : passos) {
    SCOPED_TRACE(p.quando.count());
    const auto t = t0 + p.quando;
    switch (p.acao) {
      case Nada:
        break;
      case Vivo:
        m.receber(direto::PacoteVivo, {}, t);
        break;
      case Recibo: {
        std::uint8_t corpo[direto::corpoRecibo] = {};
        direto::poe32(corpo, p.proximo);
        m.receber(direto::PacoteRecibo, corpo, t);
        break;
      }
      case Escrever:
        escrever(p.quando == 2s ? 2 : 1, t);
        break;
    }
    // The peer's silence alone would never end this connection.
    EXPECT_LT(m.vigiar(t), direto::semResposta);
    EXPECT_EQ(m.semAvanco(t), p.semAvanco);
  }
}

}  // namespace

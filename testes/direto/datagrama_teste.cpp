// Datagram layout, token text, registration, local addresses and address equality.
#include <gtest/gtest.h>

#include "apoio.hpp"

namespace {

using namespace std::chrono_literals;
using rede::EnderecoInterface;
using rede::EnderecoUDP;

TEST(DiretoDatagrama, TextoDoToken) {
  const std::string h32 = "00112233445566778899aabbccddeeff";
  const struct {
    std::string texto;
    bool valido;
  } casos[] = {
      {h32, true},
      {"00112233445566778899AABBCCDDEEFF", true},
      {h32 + "12", true},  // longer: only the first 16 bytes count
      {h32.substr(0, 30), false},
      {h32.substr(0, 31), false},
      {h32 + "1", false},
      {h32.substr(0, 31) + "g", false},
      {"", false},
  };
  for (const auto& c : casos) {
    auto t = direto::Token(c.texto);
    ASSERT_EQ(t.has_value(), c.valido) << c.texto;
    if (t) {
      EXPECT_EQ(*t, (direto::TokenSessao{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc,
                                         0xdd, 0xee, 0xff}));
    }
  }
}

TEST(DiretoDatagrama, MontarELer) {
  auto token = teste::tokenTeste();
  auto d = direto::montar('D', token, base::bytesDe("corpo"));
  ASSERT_EQ(d.size(), 22u);
  auto l = direto::Ler(d);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->tipo, 'D');
  EXPECT_TRUE(direto::mesmoToken(*l, token));
  EXPECT_FALSE(direto::mesmoToken(*l, teste::tokenTeste(1)));
  EXPECT_EQ(base::texto(l->corpo), "corpo");
  EXPECT_TRUE(direto::Ler(base::Visao(d.data(), 17)));
  EXPECT_FALSE(direto::Ler(base::Visao(d.data(), 16)));
  EXPECT_FALSE(direto::Ler({}));
}

TEST(DiretoDatagrama, Registro) {
  auto token = teste::tokenTeste();
  const struct {
    std::vector<std::string> locais;
    std::string corpo;
  } casos[] = {
      {{}, "V"},
      {{"192.0.2.7:50000"}, "V192.0.2.7:50000"},
      {{"192.0.2.7:50000", "[2001:db8::1]:50000"}, "V192.0.2.7:50000\n[2001:db8::1]:50000"},
  };
  for (const auto& c : casos) {
    auto r = direto::Registro(token, direto::PapelVisualizador, c.locais);
    ASSERT_EQ(r.size(), 17 + c.corpo.size());
    EXPECT_EQ(r[0], direto::PacoteRegistro);
    EXPECT_EQ(base::texto(base::Visao(r).subspan(17)), c.corpo);
  }
}

TEST(DiretoDatagrama, EnderecosLocais) {
  auto e = [](std::string ip, bool loopback = false, bool mascara = true) {
    return EnderecoInterface{"if", ip, ip.find(':') != std::string::npos, loopback, mascara};
  };
  const struct {
    const char* nome;
    std::vector<EnderecoInterface> lista;
    std::vector<std::string> esperado;
  } casos[] = {
      {"vazia", {}, {}},
      {"ipv4 e ipv6", {e("192.0.2.7"), e("2001:db8::1")}, {"192.0.2.7:50000", "[2001:db8::1]:50000"}},
      {"interface de loopback", {e("192.0.2.9", true), e("192.0.2.7")}, {"192.0.2.7:50000"}},
      {"loopback e link-local",
       {e("127.0.0.1"), e("127.8.8.8"), e("::1"), e("169.254.3.4"), e("fe80::1"), e("febf::1"), e("fec0::1")},
       {"[fec0::1]:50000"}},
      {"sem máscara", {e("192.0.2.7", false, false)}, {}},
      {"zona", {e("2001:db8::5%eth0")}, {"[2001:db8::5]:50000"}},
      {"no máximo 8",
       {e("10.0.0.1"), e("10.0.0.2"), e("10.0.0.3"), e("10.0.0.4"), e("10.0.0.5"), e("10.0.0.6"), e("10.0.0.7"),
        e("10.0.0.8"), e("10.0.0.9")},
       {"10.0.0.1:50000", "10.0.0.2:50000", "10.0.0.3:50000", "10.0.0.4:50000", "10.0.0.5:50000", "10.0.0.6:50000",
        "10.0.0.7:50000", "10.0.0.8:50000"}},
  };
  for (const auto& c : casos) EXPECT_EQ(direto::enderecosLocais(50000, c.lista), c.esperado) << c.nome;

  // This host: never more than 8, never loopback.
  for (const auto& s : direto::enderecosLocais(4242)) {
    EXPECT_EQ(s.find("127."), std::string::npos) << s;
    EXPECT_NE(s.substr(s.size() - 5), "[::1]") << s;
    EXPECT_TRUE(s.ends_with(":4242")) << s;
  }
  EXPECT_LE(direto::enderecosLocais(4242).size(), 8u);
}

TEST(DiretoDatagrama, MesmoEndereco) {
  auto r = [](const std::string& s) { return *EnderecoUDP::resolver(s); };
  const struct {
    EnderecoUDP a, b;
    bool igual;
  } casos[] = {
      {r("127.0.0.1:5"), r("127.0.0.1:5"), true},
      {r("127.0.0.1:5"), r("[::ffff:127.0.0.1]:5"), true},
      {r("127.0.0.1:5"), r("127.0.0.1:6"), false},
      {r("127.0.0.1:5"), r("127.0.0.2:5"), false},
      {r("[2001:db8::1]:5"), r("[2001:db8::1]:5"), true},
      {r("[::1]:5"), r("127.0.0.1:5"), false},
      {EnderecoUDP(), EnderecoUDP(), false},
      {r("127.0.0.1:5"), EnderecoUDP(), false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(mesmoEndereco(c.a, c.b), c.igual) << c.a.texto() << " " << c.b.texto();
    EXPECT_EQ(mesmoEndereco(c.b, c.a), c.igual);
  }
}

TEST(DiretoDatagrama, ResolverEndereco) {
  const struct {
    std::string entrada, texto, erro;
  } casos[] = {
      {"127.0.0.1:7070", "127.0.0.1:7070", ""},
      {"[::ffff:10.1.2.3]:9", "10.1.2.3:9", ""},
      {"[2001:db8::1]:50000", "[2001:db8::1]:50000", ""},
      {"localhost:1", "127.0.0.1:1", ""},
      {"sem-porta", "", "address sem-porta: missing port in address"},
      {"127.0.0.1:70000", "", "address 127.0.0.1:70000: invalid port 70000"},
      {"127.0.0.1:", "", "address 127.0.0.1:: invalid port "},
      {"1::2:3", "", "address 1::2:3: too many colons in address"},
  };
  for (const auto& c : casos) {
    auto r = EnderecoUDP::resolver(c.entrada);
    if (c.erro.empty()) {
      ASSERT_TRUE(r) << c.entrada << ": " << r.error().texto;
      EXPECT_EQ(r->texto(), c.texto);
    } else {
      ASSERT_FALSE(r) << c.entrada;
      EXPECT_EQ(r.error().texto, c.erro);
    }
  }
}

TEST(RedeUdp, FecharAcordaQuemRecebeEPrazoVence) {
  auto s = teste::socketLivre();
  std::uint8_t b[16];
  rede::EnderecoUDP de;
  s->definirPrazoLeitura(rede::Relogio::now() + 20ms);
  auto r = s->receber(b, de);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().e(base::TipoErro::Prazo));
  s->definirPrazoLeitura(rede::semPrazo);
  std::thread t([&] { r = s->receber(b, de); });
  std::this_thread::sleep_for(20ms);  // let it block; the outcome does not depend on it
  s->fechar();
  t.join();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().e(base::TipoErro::Fechado));
  EXPECT_FALSE(s->enviar(base::bytesDe("x"), teste::loopback(9)));
}

// A slot's datagrams by its segment length: one, several of equal length, a shorter last.
TEST(RedeUdp, DatagramasDeUmSlot) {
  const struct {
    std::size_t tamanho, segmento;
    std::vector<std::size_t> esperados;
  } casos[] = {{0, 0, {0}}, {7, 7, {7}}, {10, 5, {5, 5}}, {11, 5, {5, 5, 1}}, {2342 + 29, 1171, {1171, 1171, 29}}};
  std::vector<std::uint8_t> memoria(4096);
  for (std::size_t i = 0; i < memoria.size(); ++i) memoria[i] = std::uint8_t(i);
  for (const auto& c : casos) {
    rede::SocketUDP::Recebido r{.buffer = memoria, .tamanho = c.tamanho, .segmento = c.segmento};
    ASSERT_EQ(r.datagramas(), c.esperados.size()) << c.tamanho << "/" << c.segmento;
    std::size_t ini = 0;
    for (std::size_t j = 0; j < c.esperados.size(); ++j) {
      const auto d = r.datagrama(j);
      EXPECT_EQ(d.size(), c.esperados[j]) << c.tamanho << "/" << c.segmento << " #" << j;
      EXPECT_EQ(d.data(), memoria.data() + ini);
      ini += d.size();
    }
  }
}

// Batches: more datagrams than one system call takes, each arriving whole, in order, with its
// sender; one longer than a datagram slot cut to it. Runs of one length (which may leave as one
// segmented message: 70 of 1171 bytes, more than one message holds, the last of them shorter;
// 30 acknowledgment-sized ones) mixed with lengths that all differ. Each way of sending against
// each way of receiving: segmented or one message each, grouped into slots or one per slot.
struct CasoLote {
  const char* nome;
  bool enviaSimples;  // the sender's chamadasSimples()
  bool agrupa;        // the receiver's agrupar()
};

void PrintTo(const CasoLote& c, std::ostream* o) { *o << c.nome; }

class RedeUdpLotes : public ::testing::TestWithParam<CasoLote> {};

TEST_P(RedeUdpLotes, ChegamInteirosEEmOrdem) {
  const auto caso = GetParam();
  auto a = teste::socketLivre();
  auto b = teste::socketLivre();
  direto::ampliar(*b);
  if (caso.enviaSimples) a->chamadasSimples();
  const bool agrupado = caso.agrupa && b->agrupar();
  if (caso.agrupa && !agrupado) GTEST_SKIP() << "o sistema não agrupa datagramas";
  constexpr std::size_t total = 160;
  auto tamanho = [](std::size_t i) -> std::size_t {
    if (i < 69) return 1171;
    if (i == 69) return 500;
    if (i < 100) return 29;
    if (i + 1 == total) return 3000;
    return (i * 97) % 1171 + 1;
  };
  std::vector<base::Bytes> enviados;
  for (std::size_t i = 0; i < total; ++i) {
    const std::size_t n = tamanho(i);
    base::Bytes d(n);
    for (std::size_t j = 0; j < n; ++j) d[j] = std::uint8_t(i + j);
    enviados.push_back(std::move(d));
  }
  std::vector<base::Visao> visoes(enviados.begin(), enviados.end());
  const std::size_t porSlot = agrupado ? rede::SocketUDP::tamanhoAgrupado : direto::tamanhoBuffer;
  std::vector<std::uint8_t> memoria(64 * porSlot);
  std::vector<rede::SocketUDP::Recebido> lote(64);
  for (std::size_t i = 0; i < lote.size(); ++i) lote[i].buffer = std::span(memoria).subspan(i * porSlot, porSlot);
  b->definirPrazoLeitura(rede::Relogio::now() + 5s);
  std::size_t vistos = 0, maiorGrupo = 1;
  bool grupoComUltimoCurto = false;
  // Two sends, each read out before the next, so that a small receive buffer holds each.
  for (auto [de, ate] : {std::pair<std::size_t, std::size_t>{0, 100}, {100, total}}) {
    auto r = a->enviarVarios(std::span(visoes).subspan(de, ate - de), teste::loopback(b->portaLocal()));
    ASSERT_TRUE(r) << r.error().texto;
    EXPECT_EQ(*r, ate - de);
    while (vistos < ate) {
      auto n = b->receberVarios(lote);
      ASSERT_TRUE(n) << n.error().texto << " após " << vistos;
      ASSERT_GE(*n, 1u);
      for (std::size_t i = 0; i < *n; ++i) {
        EXPECT_EQ(lote[i].de.porta(), a->portaLocal());
        const std::size_t k = lote[i].datagramas();
        maiorGrupo = std::max(maiorGrupo, k);
        if (k > 1 && lote[i].datagrama(k - 1).size() < lote[i].segmento) grupoComUltimoCurto = true;
        for (std::size_t j = 0; j < k; ++j, ++vistos) {
          ASSERT_LT(vistos, total);
          const auto& esperado = enviados[vistos];
          const auto d = lote[i].datagrama(j);
          const std::size_t n = std::min(esperado.size(), porSlot);
          ASSERT_EQ(d.size(), n) << vistos;
          EXPECT_TRUE(std::equal(esperado.begin(), esperado.begin() + std::ptrdiff_t(n), d.begin())) << vistos;
        }
      }
    }
  }
  EXPECT_EQ(vistos, total);
  // Grouping is up to the kernel, but loopback hands a segmented run over whole; runs sent one
  // message each are never grouped there.
  if (agrupado && !caso.enviaSimples) {
    EXPECT_GT(maiorGrupo, 1u);
    EXPECT_TRUE(grupoComUltimoCurto);
  } else {
    EXPECT_EQ(maiorGrupo, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(RedeUdp, RedeUdpLotes,
                         ::testing::Values(CasoLote{"segmentadoSeparado", false, false},
                                           CasoLote{"segmentadoAgrupado", false, true},
                                           CasoLote{"simplesSeparado", true, false},
                                           CasoLote{"simplesAgrupado", true, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace

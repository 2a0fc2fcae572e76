// The rendezvous: each datagram by role and state, and whole searches through an in-process server.
#include <gtest/gtest.h>

#include <future>
#include <map>

#include "apoio.hpp"
#include "base/endereco.hpp"
#include "rede/tls.hpp"

namespace {

using namespace std::chrono_literals;
using direto::Busca;
using rede::EnderecoUDP;

EnderecoUDP ender(const std::string& s) { return *EnderecoUDP::resolver(s); }

struct Enviado {
  std::uint8_t tipo;
  std::string para;
  bool operator==(const Enviado&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Enviado& e) { return o << char(e.tipo) << "→" << e.para; }

struct Gravador final : direto::Destino {
  std::vector<Enviado> v;
  std::vector<base::Bytes> bytes;
  void enviar(base::Visao d, const EnderecoUDP& para) override {
    v.push_back({d[0], para.texto()});
    bytes.emplace_back(d.begin(), d.end());
  }
};

// Numeric addresses only, so that nothing leaves the host for a name.
base::Resultado<EnderecoUDP> numerico(const std::string& s) {
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return base::falha("não numérico");
  return EnderecoUDP::resolver(s);
}

struct DiretoBusca : ::testing::Test {
  const direto::TokenSessao token = teste::tokenTeste();
  const rede::Instante t0 = rede::Instante(std::chrono::hours(1));
  const EnderecoUDP servidor = ender("192.0.2.1:7070");
  const std::string x = "198.51.100.5:4000", y = "198.51.100.6:4000";
  Gravador g;

  Busca nova(std::uint8_t papel) { return Busca(token, papel, servidor, {"10.0.0.2:5"}, t0, numerico); }
  std::optional<EnderecoUDP> chega(Busca& b, std::uint8_t tipo, const EnderecoUDP& de, std::string corpo = "",
                                   rede::Instante t = {}) {
    return b.tratar(direto::montar(tipo, token, base::visao(corpo)), de, t == rede::Instante{} ? t0 : t, g);
  }
  void lista(Busca& b, const std::string& texto) { chega(b, direto::PacotePar, servidor, texto); }
};

TEST_F(DiretoBusca, RegistraACada100msAteAListaEDepoisSonda) {
  auto b = nova(direto::PapelVisualizador);
  b.enviar(t0, g);
  b.enviar(t0 + 99ms, g);
  b.enviar(t0 + 100ms, g);
  EXPECT_EQ(g.v, (std::vector<Enviado>{{'R', "192.0.2.1:7070"}, {'R', "192.0.2.1:7070"}}));
  EXPECT_EQ(base::texto(base::Visao(g.bytes[0]).subspan(17)), "V10.0.0.2:5");
  g.v.clear();
  g.bytes.clear();
  lista(b, x + "\n" + y);
  EXPECT_EQ(b.proximoEnvio(), t0);  // the first probes go out at once
  b.enviar(t0, g);
  EXPECT_EQ(g.v, (std::vector<Enviado>{{'S', x}, {'S', y}}));
  EXPECT_EQ(g.bytes[0].size(), 18u);
  EXPECT_EQ(g.bytes[0][17], direto::PapelVisualizador);
}

TEST_F(DiretoBusca, ListaDoServidorSoAPrimeira) {
  auto b = nova(direto::PapelAgente);
  chega(b, direto::PacotePar, ender(x), y);  // not from the server
  EXPECT_FALSE(b.temCandidatos());
  lista(b, "sem-porta\n" + x + "\n\n127.0.0.1:70000\nnome.qualquer:1");
  lista(b, y);  // second list: ignored
  ASSERT_TRUE(b.temCandidatos());
  ASSERT_EQ(b.candidatos()->size(), 1u);
  EXPECT_EQ((*b.candidatos())[0].texto(), x);
}

// The server's list is a peer's text: names are never looked up (a silent name server would
// stall the search, and the names would leak), and no more than a peer's addresses are probed.
TEST_F(DiretoBusca, ListaSoNumericaEComTeto) {
  Busca b(token, direto::PapelVisualizador, servidor, {}, t0);  // the search's own resolver
  std::string texto = "localhost:4000\nexemplo.invalid:4000\n[::1]:4000\n";
  for (int i = 1; i <= 12; ++i) texto += "198.51.100." + std::to_string(i) + ":4000\n";
  lista(b, texto);
  ASSERT_TRUE(b.temCandidatos());
  std::vector<std::string> vistos;
  for (const auto& c : *b.candidatos()) vistos.push_back(c.texto());
  std::vector<std::string> esperados{"[::1]:4000"};
  for (int i = 1; i <= 8; ++i) esperados.push_back("198.51.100." + std::to_string(i) + ":4000");
  EXPECT_EQ(vistos, esperados);
  EXPECT_EQ(vistos.size(), direto::maximoCandidatos);
}

TEST_F(DiretoBusca, ListaSemNadaResolvivelParaOsRegistrosENaoSonda) {
  auto b = nova(direto::PapelVisualizador);
  b.enviar(t0, g);
  lista(b, "sem-porta\nnome:porta");
  ASSERT_TRUE(b.temCandidatos());
  g.v.clear();
  for (auto t = t0; t < t0 + 1s; t += 10ms) b.enviar(t, g);
  EXPECT_TRUE(g.v.empty());
}

TEST_F(DiretoBusca, DatagramaPorPapelEOrigem) {
  enum Origem { Servidor, X, Y };
  const struct {
    const char* nome;
    std::uint8_t papel;
    bool escolhidoX;  // in role V: X already answered a probe
    std::uint8_t tipo;
    Origem de;
    std::vector<Enviado> resposta;
    bool termina;
    std::string escolhido;  // afterwards
  } casos[] = {
      {"V sonda de X", 'V', false, 'S', X, {{'S', x}}, false, x},
      {"V sonda de Y com X escolhido", 'V', true, 'S', Y, {{'S', y}}, false, x},
      {"V sonda do servidor", 'V', false, 'S', Servidor, {}, false, ""},
      {"A sonda de X", 'A', false, 'S', X, {{'S', x}}, false, ""},
      {"A sonda do servidor", 'A', false, 'S', Servidor, {}, false, ""},
      {"A ligação de X", 'A', false, 'C', X, {{'K', x}}, true, ""},
      {"A ligação do servidor", 'A', false, 'C', Servidor, {}, false, ""},
      {"V ligação", 'V', true, 'C', X, {}, false, x},
      {"V confirmação do escolhido", 'V', true, 'K', X, {}, true, x},
      {"V confirmação de outro", 'V', true, 'K', Y, {}, false, x},
      {"V confirmação sem escolhido", 'V', false, 'K', X, {}, false, ""},
      {"A confirmação", 'A', false, 'K', X, {}, false, ""},
      {"registro devolvido", 'V', false, 'R', Servidor, {}, false, ""},
      {"dados", 'A', false, 'D', X, {}, false, ""},
  };
  const EnderecoUDP origens[] = {servidor, ender(x), ender(y)};
  for (const auto& c : casos) {
    g.v.clear();
    auto b = nova(c.papel);
    lista(b, x + "\n" + y);
    if (c.escolhidoX) chega(b, 'S', ender(x));
    g.v.clear();
    auto fim = chega(b, c.tipo, origens[c.de], c.tipo == 'S' ? "A" : "", t0 + 50ms);
    EXPECT_EQ(g.v, c.resposta) << c.nome;
    EXPECT_EQ(fim.has_value(), c.termina) << c.nome;
    if (fim) {
      EXPECT_EQ(fim->texto(), origens[c.de].texto()) << c.nome;
    }
    EXPECT_EQ(b.escolhido().vazio() ? "" : b.escolhido().texto(), c.escolhido) << c.nome;
  }
}

TEST_F(DiretoBusca, EscolhidoRecebeLigacaoACada100ms) {
  auto b = nova(direto::PapelVisualizador);
  lista(b, x + "\n" + y);
  b.enviar(t0, g);
  chega(b, 'S', ender(y), "A", t0 + 30ms);
  EXPECT_EQ(b.proximoEnvio(), t0 + 30ms);
  g.v.clear();
  b.enviar(t0 + 30ms, g);
  b.enviar(t0 + 129ms, g);
  b.enviar(t0 + 130ms, g);
  EXPECT_EQ(g.v, (std::vector<Enviado>{{'C', y}, {'C', y}}));
}

TEST_F(DiretoBusca, TokenAlheioECurtosSaoIgnorados) {
  auto b = nova(direto::PapelAgente);
  lista(b, x);
  g.v.clear();
  EXPECT_FALSE(b.tratar(direto::montar('C', teste::tokenTeste(50), {}), ender(x), t0, g));
  EXPECT_FALSE(b.tratar(base::Visao(direto::montar('C', token, {})).first(16), ender(x), t0, g));
  EXPECT_TRUE(g.v.empty());
}

// A rendezvous server on loopback. By default it pairs registrations by token and answers each
// with the other side's public address (the one it saw), and nothing else: tests stay on loopback.
class ServidorEncontro {
 public:
  using Resposta = std::function<void(const direto::Datagrama&, const EnderecoUDP& de, rede::SocketUDP&)>;
  explicit ServidorEncontro(Resposta r = {}) : s_(teste::socketLivre()), resposta_(std::move(r)) {
    t_ = std::thread([this] { rodar(); });
  }
  ~ServidorEncontro() {
    s_->fechar();
    t_.join();
  }
  std::string endereco() const { return "127.0.0.1:" + std::to_string(s_->portaLocal()); }
  int registros() const { return registros_.load(); }

 private:
  void rodar() {
    std::uint8_t buf[direto::tamanhoBuffer];
    std::map<std::pair<direto::TokenSessao, std::uint8_t>, EnderecoUDP> vistos;
    for (;;) {
      EnderecoUDP de;
      auto n = s_->receber(buf, de);
      if (!n) return;
      auto d = direto::Ler(base::Visao(buf, *n));
      if (!d || d->tipo != direto::PacoteRegistro || d->corpo.empty()) continue;
      ++registros_;
      if (resposta_) {
        resposta_(*d, de, *s_);
        continue;
      }
      direto::TokenSessao t;
      std::copy(d->token.begin(), d->token.end(), t.begin());
      const std::uint8_t papel = d->corpo[0];
      vistos[{t, papel}] = de;
      auto outro = vistos.find({t, papel == 'V' ? std::uint8_t('A') : std::uint8_t('V')});
      if (outro == vistos.end()) continue;
      (void)s_->enviar(direto::montar(direto::PacotePar, t, base::visao(outro->second.texto())), de);
    }
  }
  std::unique_ptr<rede::SocketUDP> s_;
  Resposta resposta_;
  std::atomic<int> registros_{0};
  std::thread t_;
};

const std::string tokenTexto = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

TEST(EncontrarDireto, OsDoisLadosSeEncontramETlsCorreSobreAConexao) {
  ServidorEncontro srv;
  auto agente = std::async(std::launch::async,
                           [&] { return direto::Encontrar(srv.endereco(), tokenTexto, direto::PapelAgente, 10s); });
  auto v = direto::Encontrar(srv.endereco(), tokenTexto, direto::PapelVisualizador, 10s);
  auto a = agente.get();
  ASSERT_TRUE(v) << v.error().texto;
  ASSERT_TRUE(a) << a.error().texto;
  auto local = base::separarHostPorta((*a)->enderecoLocal());
  ASSERT_TRUE(local);
  EXPECT_EQ((*v)->enderecoRemoto(), base::juntarHostPorta("127.0.0.1", local->second));

  auto id = rede::gerarIdentidade("agente");
  ASSERT_TRUE(id);
  auto lado = std::async(std::launch::async, [&]() -> std::string {
    auto s = rede::servidorTLS(std::move(*a), *id);
    if (!s) return s.error().texto;
    std::uint8_t b[5];
    if (auto r = rede::lerCompleto(**s, b); !r) return r.error().texto;
    if (auto w = (*s)->escrever(base::Visao(b, 5)); !w) return w.error().texto;
    return base::texto(base::Visao(b, 5));
  });
  auto c = rede::clienteTLS(std::move(*v), {});
  ASSERT_TRUE(c) << c.error().texto;
  ASSERT_TRUE((*c)->escrever(base::bytesDe("olá!")));
  std::uint8_t b[5];
  ASSERT_TRUE(rede::lerCompleto(**c, b));
  EXPECT_EQ(base::texto(base::Visao(b, 5)), "olá!");
  EXPECT_EQ(lado.get(), "olá!");
}

TEST(EncontrarDireto, TokenInvalidoFalhaAntesDeTudo) {
  for (const std::string& t :
       std::vector<std::string>{"", "0f1e", tokenTexto.substr(1), tokenTexto.substr(0, 31) + "x"}) {
    // The server address is never looked at: it would give an error of its own.
    auto r = direto::Encontrar("sem-porta", t, direto::PapelVisualizador, 10s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, "token inválido");
  }
}

TEST(EncontrarDireto, ErroDoEnderecoDoServidorPassaInalterado) {
  auto r = direto::Encontrar("sem-porta", tokenTexto, direto::PapelVisualizador, 10s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "address sem-porta: missing port in address");
}

TEST(EncontrarDireto, ServidorCaladoEListaVazia) {
  const struct {
    const char* nome;
    ServidorEncontro::Resposta resposta;
    std::string erro;
  } casos[] = {
      {"calado", [](auto&, auto&, auto&) {}, "o servidor não respondeu ao encontro (porta UDP fechada?)"},
      {"nada resolve",
       [](const direto::Datagrama& d, const EnderecoUDP& de, rede::SocketUDP& s) {
         direto::TokenSessao t;
         std::copy(d.token.begin(), d.token.end(), t.begin());
         (void)s.enviar(direto::montar(direto::PacotePar, t, base::visao("sem-porta\n127.0.0.1:70000")), de);
       },
       "o caminho direto não abriu (NAT não permite)"},
  };
  for (const auto& c : casos) {
    ServidorEncontro srv(c.resposta);
    auto r = direto::Encontrar(srv.endereco(), tokenTexto, direto::PapelVisualizador, 2s);
    ASSERT_FALSE(r) << c.nome;
    EXPECT_EQ(r.error().texto, c.erro) << c.nome;
    EXPECT_GE(srv.registros(), 1) << c.nome;
  }
}

TEST(EncontrarDireto, SondasELigacoesDoServidorNaoContam) {
  // The server plays a peer: it answers with its own address as the candidate, then probes and
  // asks to connect from that same address. Nothing of that may end the search.
  ServidorEncontro srv([](const direto::Datagrama& d, const EnderecoUDP& de, rede::SocketUDP& s) {
    direto::TokenSessao t;
    std::copy(d.token.begin(), d.token.end(), t.begin());
    (void)s.enviar(direto::montar(direto::PacotePar, t, base::visao("127.0.0.1:" + std::to_string(s.portaLocal()))),
                   de);
    const std::uint8_t a = 'A';
    (void)s.enviar(direto::montar(direto::PacoteSonda, t, base::Visao(&a, 1)), de);
    (void)s.enviar(direto::montar(direto::PacoteConfirmar, t, {}), de);
  });
  auto r = direto::Encontrar(srv.endereco(), tokenTexto, direto::PapelAgente, 2s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "o caminho direto não abriu (NAT não permite)");
}

}  // namespace

// Our server and agent facing strangers: what a hostile client can hold, push out or make them do.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "comum/processos.hpp"
#include "ferramentas/cliente.hpp"
#include "rede/socket.hpp"
#include "rede/tcp.hpp"

namespace {

using namespace testes;
using namespace std::chrono_literals;

// A TCP connection to `porta` on 127.0.0.1 from the loopback address `origem` (any of 127/8).
base::Resultado<rede::FluxoPtr> discarDe(const std::string& origem, std::uint16_t porta) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::falha("socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, origem.c_str(), &local.sin_addr);
  sockaddr_in alvo{};
  alvo.sin_family = AF_INET;
  alvo.sin_port = htons(porta);
  alvo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&alvo), sizeof alvo) != 0) {
    ::close(fd);
    return base::falha("connect de " + origem);
  }
  return rede::interno::fluxoDeSocket(fd, "tcp");
}

// The server's first reply to a viewer's hello for an ID nobody serves, over TLS on `tcp`.
std::string respostaDoServidor(rede::FluxoPtr tcp) {
  tcp->definirPrazo(rede::Relogio::now() + 30s);
  auto f = rede::clienteTLS(std::move(tcp), seguranca::ConfigCliente("", nullptr));
  if (!f) return f.error().texto;
  if (auto r = protocolo::Escrever(**f, protocolo::TipoOlaVisualizador, base::visao("999999999\n{}")); !r)
    return r.error().texto;
  auto m = protocolo::esperar(**f, protocolo::TipoOK);
  return m ? "OK" : m.error().texto;
}

std::size_t ocorrencias(const std::string& texto, const std::string& parte) {
  std::size_t n = 0;
  for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// Established TCP sockets with `porta` as their local (server's end) or remote (client's end)
// port, each as whether it runs its keepalive timer, from /proc/net/tcp.
std::vector<bool> estabelecidas(std::uint16_t porta, bool local) {
  std::vector<bool> v;
  std::ifstream f("/proc/net/tcp");
  std::string linha;
  std::getline(f, linha);
  while (std::getline(f, linha)) {
    std::istringstream s(linha);
    std::string sl, loc, rem, st, filas, timer;
    s >> sl >> loc >> rem >> st >> filas >> timer;
    if (st != "01") continue;
    const std::string& lado = local ? loc : rem;
    auto p = static_cast<std::uint16_t>(std::stoul(lado.substr(lado.find(':') + 1), nullptr, 16));
    if (p != porta) continue;
    v.push_back(timer.rfind("02:", 0) == 0);
  }
  return v;
}

// A viewer's connection from `origem` through the relay, after its decision, that never starts
// the inner handshake: it holds a place at the agent for as long as the agent lets it.
base::Resultado<std::unique_ptr<rede::FluxoTLS>> visualizadorOcioso(const std::string& origem, std::uint16_t porta,
                                                                    const std::string& id) {
  auto t = discarDe(origem, porta);
  if (!t) return base::falha(t.error());
  (*t)->definirPrazo(rede::Relogio::now() + 30s);
  auto f = rede::clienteTLS(std::move(*t), seguranca::ConfigCliente("", nullptr));
  if (!f) return base::falha(f.error());
  if (auto r = testes::olaPeloServidor(**f, id); !r) return base::falha(r.error());
  (*f)->definirPrazo(rede::semPrazo);
  return std::move(*f);
}

TEST(Estranhos, ApertosDeMaoQueFalhamDuranteAParadaNaoDeixamPonteiroSolto) {
  // Handshakes failing on both programs while each is told to stop: the server's outer one
  // (plain bytes) and the agent's inner one (through the relay). Under the address sanitizer a
  // stream used after it was freed changes the exit status.
  for (int rodada = 0; rodada < 3; ++rodada) {
    SCOPED_TRACE(rodada);
    ServidorTeste servidor;
    AgenteTeste agente(servidor.endereco(), {"-largura", "32", "-altura", "32"});
    std::atomic<bool> parar{false};
    std::vector<std::thread> martelos;
    for (int i = 0; i < 4; ++i)
      martelos.emplace_back([&, i] {
        while (!parar) {
          if (i % 2 == 0) {
            auto t = rede::discar(servidor.endereco(), 2s);
            if (!t) continue;
            (void)(*t)->escrever(base::visao("GET / HTTP/1.0\r\n\r\n"));
            (*t)->fechar();
            // Paced, so that the flood never reaches the server's bound and the agent's legs get in.
            std::this_thread::sleep_for(5ms);
          } else {
            auto v = visualizadorOcioso("127.0.0.1", servidor.porta(), agente.id());
            if (!v) continue;
            (void)(*v)->escrever(base::visao("isto não é um ClientHello"));
            (*v)->fechar();
          }
        }
      });
    esperarAte([&] { return ocorrencias(agente.textoLog(), "TLS:") >= 3; });
    int agenteSaiu = agente.parar();
    int servidorSaiu = servidor.parar();
    parar = true;
    for (auto& t : martelos) t.join();
    EXPECT_EQ(agenteSaiu, 0) << agente.textoLog();
    EXPECT_EQ(servidorSaiu, 0) << servidor.textoLog();
  }
}

TEST(Estranhos, EncontroOuveSoNoEnderecoDoServidor) {
  // The server listens on 127.0.0.1 only: another loopback address on the same UDP port is free.
  ServidorTeste servidor;
  int u = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(u, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(servidor.porta());
  ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
  int r = ::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int erro = errno;
  ::close(u);
  EXPECT_EQ(r, 0) << "o encontro ocupa a porta UDP em todos os endereços: " << std::strerror(erro);
}

TEST(Estranhos, UmEnderecoNaoTomaTodasAsConexoes) {
  ServidorTeste servidor({"-max-por-endereco", "3"});
  std::vector<rede::FluxoPtr> ociosas;
  for (int i = 0; i < 3; ++i) {
    auto t = discarDe("127.0.0.1", servidor.porta());
    ASSERT_TRUE(t) << t.error().texto;
    ociosas.push_back(std::move(*t));
  }
  // Three idle connections from 127.0.0.1: the next one from there is refused at once...
  {
    auto t = discarDe("127.0.0.1", servidor.porta());
    ASSERT_TRUE(t);
    EXPECT_NE(respostaDoServidor(std::move(*t)), "o computador 999999999 não está conectado ao servidor");
    EXPECT_NE(servidor.textoLog().find("conexão recusada: 3 abertas de 127.0.0.1"), std::string::npos)
        << servidor.textoLog();
  }
  // ...while another address is served,
  auto t = discarDe("127.0.0.2", servidor.porta());
  ASSERT_TRUE(t);
  EXPECT_EQ(respostaDoServidor(std::move(*t)), "o computador 999999999 não está conectado ao servidor");
  // and 127.0.0.1 gets its places back as its connections end.
  for (auto& o : ociosas) o->fechar();
  ociosas.clear();
  EXPECT_TRUE(esperarAte([&] {
    auto d = discarDe("127.0.0.1", servidor.porta());
    return d && respostaDoServidor(std::move(*d)) == "o computador 999999999 não está conectado ao servidor";
  })) << servidor.textoLog();
}

TEST(Estranhos, DecisaoQueNaoChegaSoltaAPernaDoAgente) {
  // The default wait (30 s): were the agent's leg kept to its end, the agent would see it end only
  // after a minute.
  ServidorTeste servidor;
  AgenteTeste agente(servidor.endereco(), {"-largura", "32", "-altura", "32"});
  struct Caso {
    const char* nome;
    base::Bytes decisao;  // empty: the viewer leaves instead
  } casos[] = {
      {"o visualizador sai", {}},
      {"decisão inválida", quadro(protocolo::TipoCaminho, "\x07")},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ++n;
    auto f = rede::discarTLS(servidor.endereco(), seguranca::ConfigCliente("", nullptr), 10s);
    ASSERT_TRUE(f);
    (*f)->definirPrazo(rede::Relogio::now() + 30s);
    ASSERT_TRUE(protocolo::Escrever(**f, protocolo::TipoOlaVisualizador, base::visao(agente.id() + "\n{}")));
    ASSERT_TRUE(protocolo::esperar(**f, protocolo::TipoOK));
    // The agent's leg is in place (a third connection at the server) before the viewer fails its step.
    ASSERT_TRUE(esperarAte([&] { return estabelecidas(servidor.porta(), true).size() >= 3; }));
    if (c.decisao.empty())
      (*f)->fechar();
    else
      ASSERT_TRUE((*f)->escrever(c.decisao));
    const std::string fimDaSessao = "sessão " + std::to_string(n) + ":";
    EXPECT_TRUE(esperarAte([&] { return agente.textoLog().find(fimDaSessao) != std::string::npos; }))
        << agente.textoLog();
  }
}

TEST(Estranhos, VisualizadoresOciososNaoTrancamODono) {
  ServidorTeste servidor({"-espera", "2s"});
  AgenteTeste agente(servidor.endereco(), {"-largura", "32", "-altura", "32"});
  // Sixteen viewers take every place at the agent and never prove anything. They come from
  // addresses of their own, as they would, so that neither the server's per-address bound nor its
  // rate of hellos per address meets them.
  std::vector<std::unique_ptr<rede::FluxoTLS>> ociosos;
  for (int i = 0; i < 16; ++i) {
    auto v = visualizadorOcioso("127.0.1." + std::to_string(i + 1), servidor.porta(), agente.id());
    ASSERT_TRUE(v) << v.error().texto;
    ociosos.push_back(std::move(*v));
  }
  // The oldest idle one gives its place to the owner at once; the others theirs when their time
  // to prove themselves runs out.
  auto dono = abrirSessao(pedidoComSenha(servidor.endereco(), agente.id(), agente.senha()));
  EXPECT_TRUE(dono) << dono.error().texto << "\n" << agente.textoLog();
  for (auto& v : ociosos) {
    v->definirPrazo(rede::Relogio::now() + 30s);
    std::uint8_t b[1];
    auto r = v->ler(b);
    EXPECT_FALSE(r) << "o agente ainda espera por um visualizador ocioso";
  }
}

TEST(Estranhos, OIdFicaComAChaveQueOReivindicouPrimeiro) {
  ServidorTeste servidor;
  AgenteTeste agente(servidor.endereco(), {"-largura", "32", "-altura", "32"});
  const std::string chave = [&] {
    std::string s = lerArquivo(agente.pasta() + "/TavelQuimora/agente.chave");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }();
  ASSERT_EQ(chave.size(), 64u);
  struct Caso {
    const char* nome;
    nlohmann::json ola;
    std::string resposta;
  } casos[] = {
      {"sem chave", {{"id", agente.id()}}, "este ID pertence a outro computador"},
      {"outra chave", {{"id", agente.id()}, {"chave", std::string(64, 'a')}}, "este ID pertence a outro computador"},
      {"segredo inventado", {{"id", agente.id()}, {"segredo", "x"}}, "este ID pertence a outro computador"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto f = rede::discarTLS(servidor.endereco(), seguranca::ConfigCliente("", nullptr), 10s);
    ASSERT_TRUE(f);
    (*f)->definirPrazo(rede::Relogio::now() + 30s);
    ASSERT_TRUE(protocolo::Escrever(**f, protocolo::TipoOlaAgente, base::visao(c.ola.dump())));
    auto r = protocolo::esperar(**f, protocolo::TipoOK);
    EXPECT_EQ(r ? "OK" : r.error().texto, c.resposta);
  }
  // The agent was never pushed out: it is still the one a viewer reaches.
  EXPECT_EQ(agente.textoLog().find("conexão com o servidor caiu"), std::string::npos) << agente.textoLog();
  {
    auto s = abrirSessao(pedidoComSenha(servidor.endereco(), agente.id(), agente.senha()));
    EXPECT_TRUE(s) << s.error().texto;
  }

  // The same key replaces a connection that holds the ID, as a restarted agent replaces the one
  // the server has not yet seen die; and the agent, reconnecting with it, takes its place back.
  auto mesma = rede::discarTLS(servidor.endereco(), seguranca::ConfigCliente("", nullptr), 10s);
  ASSERT_TRUE(mesma);
  (*mesma)->definirPrazo(rede::Relogio::now() + 30s);
  nlohmann::json ola = {{"id", agente.id()}, {"chave", chave}};
  ASSERT_TRUE(protocolo::Escrever(**mesma, protocolo::TipoOlaAgente, base::visao(ola.dump())));
  auto r = protocolo::esperar(**mesma, protocolo::TipoOK);
  EXPECT_TRUE(r) << r.error().texto;
  EXPECT_TRUE(esperarAte([&] { return ocorrencias(agente.textoLog(), "conectado ao servidor") >= 2; }))
      << agente.textoLog();
  EXPECT_TRUE(
      esperarAte([&] { return bool(abrirSessao(pedidoComSenha(servidor.endereco(), agente.id(), agente.senha()))); }));
}

TEST(Estranhos, ConexoesDoServidorEDoAgenteTemKeepalive) {
  ServidorTeste servidor;
  AgenteTeste agente(servidor.endereco(), {"-largura", "32", "-altura", "32", "-qps", "1"});
  auto s = abrirSessao(pedidoComSenha(servidor.endereco(), agente.id(), agente.senha()));
  ASSERT_TRUE(s) << s.error().texto;
  // The control connection and the relay's two legs, at both ends. A socket with data in flight
  // shows its retransmission timer instead, so the look is repeated until the stream is quiet.
  auto todas = [&](bool local) {
    auto v = estabelecidas(servidor.porta(), local);
    return v.size() >= 3 && std::all_of(v.begin(), v.end(), [](bool b) { return b; });
  };
  EXPECT_TRUE(esperarAte([&] { return todas(true); })) << "uma conexão aceita pelo servidor sem keepalive";
  EXPECT_TRUE(esperarAte([&] { return todas(false); })) << "uma conexão discada sem keepalive";
}

// Half-open connections from twenty addresses, as many as each may hold, never start their
// handshake: a restarting agent still connects, its owner still opens sessions, and the refusals
// are logged once per address, not once per connection.
TEST(Estranhos, MeiasConexoesNaoTrancamOServidor) {
  ServidorTeste servidor;
  constexpr int enderecos = 20, porEndereco = 32;
  std::vector<rede::FluxoPtr> meias;
  for (int e = 0; e < enderecos; ++e)
    for (int i = 0; i < porEndereco; ++i) {
      auto t = discarDe("127.0.0." + std::to_string(2 + e), servidor.porta());
      ASSERT_TRUE(t) << t.error().texto;
      meias.push_back(std::move(*t));
    }
  AgenteTeste agente(servidor.endereco(), {"-largura", "32", "-altura", "32"});
  auto dono = pedidoComSenha(servidor.endereco(), agente.id(), agente.senha());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto s = abrirSessao(dono);
    EXPECT_TRUE(s) << s.error().texto << "\n" << servidor.textoLog();
  }
  // The strangers try again, as a flood would.
  for (auto& m : meias) m->fechar();
  meias.clear();
  for (int e = 0; e < enderecos; ++e)
    for (int i = 0; i < porEndereco; ++i) {
      auto t = discarDe("127.0.0." + std::to_string(2 + e), servidor.porta());
      if (t) meias.push_back(std::move(*t));
    }
  auto s = abrirSessao(dono);
  EXPECT_TRUE(s) << s.error().texto << "\n" << servidor.textoLog();
  EXPECT_LE(ocorrencias(servidor.textoLog(), "conexão recusada"), std::size_t(enderecos + 1)) << servidor.textoLog();
}

// A stranger keeps sixteen hellos for the owner's ID pending, from another address, and never
// decides a path: the owner still opens every session, and the stranger is told when it asks too
// fast.
TEST(Estranhos, OlasPendentesNaoTrancamODono) {
  ServidorTeste servidor;
  AgenteTeste agente(servidor.endereco(), {"-largura", "32", "-altura", "32"});
  auto ola = [&]() -> base::Resultado<std::unique_ptr<rede::FluxoTLS>> {
    auto t = discarDe("127.0.0.2", servidor.porta());
    if (!t) return base::falha(t.error());
    (*t)->definirPrazo(rede::Relogio::now() + 60s);
    auto f = rede::clienteTLS(std::move(*t), seguranca::ConfigCliente("", nullptr));
    if (!f) return base::falha(f.error());
    if (auto r = protocolo::Escrever(**f, protocolo::TipoOlaVisualizador, base::visao(agente.id() + "\n{}")); !r)
      return base::falha(r.error());
    if (auto r = protocolo::esperar(**f, protocolo::TipoOK); !r) return base::falha(r.error());
    return std::move(*f);
  };
  std::vector<std::unique_ptr<rede::FluxoTLS>> pendentes;
  for (int i = 0; i < 16; ++i) {
    auto f = ola();
    ASSERT_TRUE(f) << i << ": " << f.error().texto;
    pendentes.push_back(std::move(*f));
    std::this_thread::sleep_for(300ms);  // within the rate one address is allowed
  }
  auto pedido = pedidoComSenha(servidor.endereco(), agente.id(), agente.senha());
  std::vector<std::unique_ptr<SessaoCliente>> abertas;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto s = abrirSessao(pedido);
    ASSERT_TRUE(s) << s.error().texto << "\n" << agente.textoLog() << servidor.textoLog();
    abertas.push_back(std::move(*s));
  }
  // A burst past that rate is refused at once, with a reason.
  std::string erro;
  for (int i = 0; i < 30 && erro.empty(); ++i)
    if (auto f = ola(); f)
      pendentes.push_back(std::move(*f));
    else
      erro = f.error().texto;
  EXPECT_EQ(erro, "pedidos demais deste endereço; tente de novo em instantes");
}

// With every place at the agent taken by viewers that proved themselves, the next one hears the
// agent's refusal from the server at once instead of waiting for a leg that never comes.
TEST(Estranhos, RecusaDoComputadorChegaNaHora) {
  // Each relayed session holds two connections from loopback, the viewer's and the agent's leg; a
  // wait for the leg longer than the viewer's own would end the request with its time-out.
  ServidorTeste servidor({"-max-por-endereco", "64", "-espera", "60s"});
  AgenteTeste agente(servidor.endereco(), {"-largura", "16", "-altura", "16", "-qps", "1"});
  auto pedido = pedidoComSenha(servidor.endereco(), agente.id(), agente.senha());
  std::vector<std::unique_ptr<SessaoCliente>> abertas;
  for (int i = 0; i < 16; ++i) {
    // Paced within the rate one address is allowed.
    if (i >= 8) std::this_thread::sleep_for(500ms);
    auto s = abrirSessao(pedido);
    ASSERT_TRUE(s) << i << ": " << s.error().texto << "\n" << agente.textoLog();
    abertas.push_back(std::move(*s));
  }
  auto recusada = abrirSessao(pedido);
  ASSERT_FALSE(recusada);
  EXPECT_EQ(recusada.error().texto, "o computador " + agente.id() + " recusou a sessão: 16 sessões abertas, o máximo");
}

}  // namespace

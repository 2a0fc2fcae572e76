// Bad input thrown at both programs; each must keep serving a normal session afterwards.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "comum/processos.hpp"
#include "ferramentas/cliente.hpp"
#include "rede/tcp.hpp"
#include "rede/udp.hpp"

namespace {

using namespace testes;
using namespace std::chrono_literals;

// The first reply of the server to `bytes` sent right after the handshake: the TipoErro text, or
// the read error when it just closed. Never a hang: every read has a deadline.
std::string respostaA(const std::string& servidor, const base::Bytes& bytes) {
  auto f = rede::discarTLS(servidor, seguranca::ConfigCliente("", nullptr), 10s);
  if (!f) return "discar: " + f.error().texto;
  (*f)->definirPrazo(rede::Relogio::now() + 30s);
  if (!bytes.empty()) (void)(*f)->escrever(bytes);
  auto m = protocolo::Ler(**f);
  if (!m) return m.error().texto;
  if (m->tipo == protocolo::TipoErro) return base::texto(m->dados);
  return "tipo " + std::to_string(m->tipo);
}

// A viewer's connection up to the agent's challenge, over the relay.
struct AteODesafio {
  std::unique_ptr<rede::FluxoTLS> interna;
  base::Bytes desafio;
  std::string impressao;
};
base::Resultado<AteODesafio> ateODesafio(const std::string& servidor, const std::string& id) {
  auto f = rede::discarTLS(servidor, seguranca::ConfigCliente("", nullptr), 10s);
  if (!f) return base::falha(f.error());
  (*f)->definirPrazo(rede::Relogio::now() + 30s);
  if (auto r = testes::olaPeloServidor(**f, id); !r) return base::falha(r.error());
  auto i = rede::clienteTLS(std::move(*f), seguranca::ConfigPontaCliente());
  if (!i) return base::falha(i.error());
  AteODesafio r;
  r.interna = std::move(*i);
  r.impressao = seguranca::Impressao(r.interna->certificadoPar());
  auto a = protocolo::esperar(*r.interna, protocolo::TipoDesafio);
  if (!a) return base::falha(a.error());
  r.desafio = *a;
  return r;
}

class Robustez : public ::testing::Test {
 protected:
  void SetUp() override {
    servidor_ = std::make_unique<ServidorTeste>(std::vector<std::string>{"-espera", "2s", "-max-conexoes", "24"});
    agente_ = std::make_unique<AgenteTeste>(servidor_->endereco(),
                                            std::vector<std::string>{"-largura", "64", "-altura", "48", "-qps", "20"});
  }
  // Both end cleanly on SIGTERM (a sanitizer report would change the status too).
  void TearDown() override {
    if (agente_ && agente_->processo().vivo()) {
      EXPECT_EQ(agente_->parar(), 0) << agente_->textoLog();
    }
    if (servidor_ && servidor_->processo().vivo()) {
      EXPECT_EQ(servidor_->parar(), 0) << servidor_->textoLog();
    }
  }
  // A whole normal session: the proof that nothing was left broken.
  void sessaoNormal() {
    auto p = pedidoComSenha(servidor_->endereco(), agente_->id(), agente_->senha());
    auto s = abrirSessao(p);
    ASSERT_TRUE(s) << s.error().texto << "\n" << servidor_->textoLog() << agente_->textoLog();
    (*s)->c->definirPrazo(rede::Relogio::now() + 30s);
    for (int n = 0; n < 3;) {
      auto m = protocolo::Ler(*(*s)->c);
      ASSERT_TRUE(m) << m.error().texto;
      if (m->tipo == protocolo::TipoQuadro) ++n;
    }
    EXPECT_TRUE(servidor_->processo().vivo());
    EXPECT_TRUE(agente_->processo().vivo());
  }
  std::unique_ptr<ServidorTeste> servidor_;
  std::unique_ptr<AgenteTeste> agente_;
};

TEST_F(Robustez, ServidorRespondeAEntradaRuimComTextoOuFechando) {
  const std::string fim = "EOF";
  struct Caso {
    const char* nome;
    base::Bytes bytes;
    std::string resposta;
  } casos[] = {
      {"comprimento enorme", cabecalho(protocolo::TipoConta, 0xFFFFFFFF), "mensagem grande demais"},
      {"maior que um quadro de abertura", cabecalho(protocolo::TipoOlaAgente, 16 * 1024 * 1024),
       "mensagem grande demais"},
      {"tipo desconhecido", quadro(99, "x"), "mensagem inesperada 99"},
      {"tipo de quadro de tela", quadro(protocolo::TipoQuadro, "abcd"), "mensagem inesperada 10"},
      {"JSON de conta quebrado", quadro(protocolo::TipoConta, "{\"acao\":"), "pedido inválido"},
      {"conta que não é objeto", quadro(protocolo::TipoConta, "[1,2]"), "pedido inválido"},
      {"olá de agente quebrado", quadro(protocolo::TipoOlaAgente, "\xff\xfe"), "olá do agente inválido"},
      {"olá de agente sem id", quadro(protocolo::TipoOlaAgente, "{\"id\":\"\"}"), "olá do agente inválido"},
      {"olá de visualizador vazio", quadro(protocolo::TipoOlaVisualizador, ""), "ID inválido"},
      {"ID com controle", quadro(protocolo::TipoOlaVisualizador, std::string("12\x01") + "\n{}"), "ID inválido"},
      {"perna de sessão desconhecida", quadro(protocolo::TipoEntrarSessao, "00112233445566778899aabbccddeeff"),
       "sessão desconhecida"},
      {"quadro cortado", base::Bytes{protocolo::TipoConta, 0, 0}, "i/o timeout"},
      {"nada depois do aperto de mão", {}, fim},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string r = respostaA(servidor_->endereco(), c.bytes);
    // A cut frame or silence is ended by the server's own limit (EOF) or, at worst, by ours.
    if (c.resposta == "i/o timeout" || c.resposta == fim)
      EXPECT_TRUE(r == "EOF" || r == "unexpected EOF") << r;
    else
      EXPECT_EQ(r, c.resposta);
  }

  // A viewer that botches its decision.
  for (const auto& decisao :
       {quadro(protocolo::TipoOK, "\x00"), quadro(protocolo::TipoCaminho, std::string("\x00\x00", 2)),
        quadro(protocolo::TipoCaminho, "\x02")}) {
    auto f = rede::discarTLS(servidor_->endereco(), seguranca::ConfigCliente("", nullptr), 10s);
    ASSERT_TRUE(f);
    (*f)->definirPrazo(rede::Relogio::now() + 30s);
    ASSERT_TRUE(protocolo::Escrever(**f, protocolo::TipoOlaVisualizador, base::visao(agente_->id() + "\n{}")));
    ASSERT_TRUE(protocolo::esperar(**f, protocolo::TipoOK));
    ASSERT_TRUE((*f)->escrever(decisao));
    auto m = protocolo::esperar(**f, protocolo::TipoOK);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().texto, "decisão de caminho inválida");
  }
  sessaoNormal();
}

TEST_F(Robustez, ServidorSobreviveAFechamentosBruscosLixoELotacao) {
  // Plain bytes where a TLS handshake belongs, and connections dropped at every early step.
  for (int i = 0; i < 3; ++i) {
    auto t = rede::discar(servidor_->endereco(), 10s);
    ASSERT_TRUE(t);
    (void)(*t)->escrever(base::visao("GET / HTTP/1.0\r\n\r\n"));
    (*t)->fechar();
  }
  {
    auto f = rede::discarTLS(servidor_->endereco(), seguranca::ConfigCliente("", nullptr), 10s);
    ASSERT_TRUE(f);
    (void)(*f)->escrever(cabecalho(protocolo::TipoConta, 1000));
    (*f)->fechar();  // mid-frame
  }
  {
    // A viewer that leaves after its hello, before any decision.
    auto f = rede::discarTLS(servidor_->endereco(), seguranca::ConfigCliente("", nullptr), 10s);
    ASSERT_TRUE(f);
    ASSERT_TRUE(protocolo::Escrever(**f, protocolo::TipoOlaVisualizador, base::visao(agente_->id() + "\n{}")));
    (*f)->fechar();
  }
  // Garbage datagrams at the rendezvous port.
  {
    auto u = rede::SocketUDP::abrir(0);
    ASSERT_TRUE(u);
    auto para = rede::EnderecoUDP::resolver(servidor_->endereco());
    ASSERT_TRUE(para);
    base::Bytes registro(18, 0);
    registro[0] = 'R';
    registro[17] = 'A';
    for (const auto& d : {base::Bytes{}, base::Bytes{'R'}, base::Bytes(2048, 0xff), registro})
      (void)(*u)->enviar(d, *para);
  }
  // Idle connections never fill the server: past the few places kept for connections that have
  // not yet said what they are, the oldest of them is closed to make room (or, with every place
  // taken, the new one is refused).
  std::vector<rede::FluxoPtr> ociosas;
  for (int i = 0; i < 100; ++i) {
    auto t = rede::discar(servidor_->endereco(), 10s);
    ASSERT_TRUE(t);
    ociosas.push_back(std::move(*t));
  }
  // Each is cut, at once or at the server's wait limit (2 s here), never left open for ever.
  for (auto& t : ociosas) {
    std::uint8_t b[1];
    t->definirPrazo(rede::Relogio::now() + 30s);
    auto r = t->ler(b);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().texto, "i/o timeout");
  }
  ociosas.clear();
  sessaoNormal();
}

TEST_F(Robustez, AgenteRespondeAEntradaRuimNaSessaoInterna) {
  struct Caso {
    const char* nome;
    base::Bytes bytes;  // sent after the challenge
    std::string resposta;
  } casos[] = {
      {"senha curta", quadro(protocolo::TipoSenha, "0123456789"), "mensagem de senha inválida"},
      {"senha longa", quadro(protocolo::TipoSenha, std::string(66, 'x')), "mensagem de senha inválida"},
      {"modo desconhecido", quadro(protocolo::TipoSenha, std::string(64, 'x') + "\x07"), "modo de senha desconhecido"},
      {"outro tipo no lugar da senha", quadro(protocolo::TipoMouse, "1234567"), "EOF"},
      {"comprimento enorme", cabecalho(protocolo::TipoSenha, 0xFFFFFFFF), "EOF"},
      // Before the proof the agent takes no frame over 64 KiB: it does not read this one through.
      {"maior que um quadro de abertura", quadro(protocolo::TipoSenha, std::string(70000, 'x')), "EOF"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto s = ateODesafio(servidor_->endereco(), agente_->id());
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_EQ(s->desafio.size(), 32u);
    s->interna->definirPrazo(rede::Relogio::now() + 30s);
    if (auto escrito = s->interna->escrever(c.bytes); !escrito) {
      // A frame the agent refuses on its header alone may meet a closed connection before it is
      // all written: that is the same refusal.
      EXPECT_EQ(c.resposta, "EOF") << escrito.error().texto;
      continue;
    }
    auto m = protocolo::Ler(*s->interna);
    std::string r = m ? (m->tipo == protocolo::TipoErro ? base::texto(m->dados) : "tipo " + std::to_string(m->tipo))
                      : m.error().texto;
    if (c.resposta == "EOF")
      EXPECT_TRUE(r == "EOF" || r == "unexpected EOF" || r.find("reset") != std::string::npos) << r;
    else
      EXPECT_EQ(r, c.resposta);
  }
  // Abrupt ends: before the inner handshake, and right after the challenge.
  for (int i = 0; i < 2; ++i) {
    auto f = rede::discarTLS(servidor_->endereco(), seguranca::ConfigCliente("", nullptr), 10s);
    ASSERT_TRUE(f);
    ASSERT_TRUE(protocolo::Escrever(**f, protocolo::TipoOlaVisualizador, base::visao(agente_->id() + "\n{}")));
    ASSERT_TRUE(protocolo::esperar(**f, protocolo::TipoOK));
    std::uint8_t zero = 0;
    ASSERT_TRUE(protocolo::Escrever(**f, protocolo::TipoCaminho, base::Visao(&zero, 1)));
    if (i == 1) (void)(*f)->escrever(base::visao("isto não é um ClientHello"));
    (*f)->fechar();
  }
  {
    auto s = ateODesafio(servidor_->endereco(), agente_->id());
    ASSERT_TRUE(s) << s.error().texto;
    s->interna->fechar();
  }
  sessaoNormal();
}

TEST_F(Robustez, AgenteIgnoraEntradaMalformadaDepoisDeAutenticado) {
  auto p = pedidoComSenha(servidor_->endereco(), agente_->id(), agente_->senha());
  auto s = abrirSessao(p);
  ASSERT_TRUE(s) << s.error().texto;
  ASSERT_TRUE((*s)->enviar(protocolo::TipoMouse, {1, 2, 3}));             // short pointer event
  ASSERT_TRUE((*s)->enviar(protocolo::TipoTecla, {0, 0x41, 1, 9}));       // long key event
  ASSERT_TRUE((*s)->enviar(protocolo::TipoTexto, base::bytesDe("olá")));  // a type the agent does not take
  ASSERT_TRUE((*s)->enviar(99, {}));
  ASSERT_TRUE((*s)->enviar(protocolo::TipoTecla, protocolo::Tecla(0x5A, protocolo::TeclaPressionada)));
  ASSERT_TRUE(esperarAte([&] { return !agente_->entradas().empty(); }));
  auto e = agente_->entradas();
  ASSERT_EQ(e.size(), 1u) << "só o evento bem formado vai para o registro";
  EXPECT_EQ(e[0].value("vk", 0), 0x5A);
  (*s)->c->definirPrazo(rede::Relogio::now() + 30s);
  for (int n = 0; n < 3;) {
    auto m = protocolo::Ler(*(*s)->c);
    ASSERT_TRUE(m) << m.error().texto;
    if (m->tipo == protocolo::TipoQuadro) ++n;
  }
  // The session breaks off in the middle of a frame it is sending us.
  (void)(*s)->c->escrever(cabecalho(protocolo::TipoMouse, 7));
  (*s)->c->fechar();
  sessaoNormal();
}

TEST_F(Robustez, AgenteVoltaQuandoOServidorReinicia) {
  std::string dados = servidor_->dados();
  auto porta = servidor_->porta();
  ASSERT_EQ(servidor_->parar(), 0);
  ASSERT_TRUE(esperarAte([&] { return agente_->textoLog().find("conexão com o servidor caiu") != std::string::npos; }));
  // The same port and data folder, as after a restart of the machine.
  Processo novo(BINARIO_SERVIDOR,
                {"-host", "127.0.0.1", "-porta", std::to_string(porta), "-dados", dados, "-espera", "2s"}, {},
                servidor_->log());
  auto conectados = [&] {
    std::string l = agente_->textoLog();
    std::size_t n = 0;
    for (auto p = l.find("conectado ao servidor"); p != std::string::npos; p = l.find("conectado ao servidor", p + 1))
      ++n;
    return n;
  };
  ASSERT_TRUE(esperarAte([&] { return conectados() >= 2; }, 60s)) << agente_->textoLog();
  auto p = pedidoComSenha(servidor_->endereco(), agente_->id(), agente_->senha());
  auto s = abrirSessao(p);
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_EQ(novo.parar(), 0);
}

}  // namespace

namespace {

long residenteKB(int pid) {
  std::istringstream s(testes::lerArquivo("/proc/" + std::to_string(pid) + "/status"));
  for (std::string l; std::getline(s, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
  return -1;
}

TEST(Revezamento, LeitorLentoNaoFazOServidorAcumular) {
  using namespace testes;
  ServidorTeste servidor;
  AgenteTeste agente(servidor.endereco(), {"-largura", "1280", "-altura", "720", "-qps", "1000"});
  auto p = pedidoComSenha(servidor.endereco(), agente.id(), agente.senha());
  auto s = abrirSessao(p);
  ASSERT_TRUE(s) << s.error().texto;
  (*s)->c->definirPrazo(rede::Relogio::now() + 30s);
  ASSERT_TRUE(protocolo::Ler(*(*s)->c));
  long antes = residenteKB(servidor.processo().pid());
  ASSERT_GT(antes, 0);
  // The agent could send ~10 MB/s; nobody reads for three seconds. Time itself is what passes here.
  std::this_thread::sleep_for(3s);
  long depois = residenteKB(servidor.processo().pid());
  EXPECT_LT(depois - antes, 16 * 1024) << "o servidor guardou o que o leitor não leu";
  // And the stream resumes intact once the reader reads again.
  for (int n = 0; n < 5;) {
    auto m = protocolo::Ler(*(*s)->c);
    ASSERT_TRUE(m) << m.error().texto;
    if (m->tipo == protocolo::TipoQuadro) ++n;
  }
}

TEST(AgentePino, UsaAImpressaoGravadaPeloPainel) {
  using namespace testes;
  ServidorTeste servidor;
  const std::string certa = servidor.impressao();
  struct Caso {
    const char* nome;
    std::string servidorNoArquivo, impressao;
    bool conecta;
  } casos[] = {
      {"impressão certa", servidor.endereco(), certa, true},
      {"impressão de outro servidor", servidor.endereco(), std::string(64, 'a'), false},
      {"impressão gravada para outro endereço", "outro:7070", std::string(64, 'a'), true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    nlohmann::json j = {{"servidor", c.servidorNoArquivo}, {"impressao_servidor", c.impressao}};
    if (c.conecta) {
      AgenteTeste a(servidor.endereco(), {}, j.dump());
      EXPECT_EQ(a.parar(), 0);
    } else {
      AgenteTeste a(servidor.endereco(), {}, j.dump(), false);
      EXPECT_TRUE(esperarAte([&] { return a.textoLog().find("o certificado do servidor mudou") != std::string::npos; }))
          << a.textoLog();
      EXPECT_EQ(a.textoLog().find("conectado ao servidor"), std::string::npos);
    }
  }
}

}  // namespace

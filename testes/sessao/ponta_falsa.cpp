// abrir against an in-process peer that plays server and agent on one loopback TLS connection
// and misbehaves on purpose.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "apoio/derivacoes.hpp"
#include "base/json.hpp"
#include "comum/processos.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"
#include "visualizador/login.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace {

using namespace std::chrono_literals;
using base::Bytes;

const seguranca::Chave32 chaveTeste = [] {
  seguranca::Chave32 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return k;
}();

// What the fake agent does once the inner session is up; gets the stream, the agent's challenge
// and the fingerprint of its certificate.
using Roteiro = std::function<void(rede::FluxoTLS& f, const std::string& impressao)>;

class PontaFalsa {
 public:
  // `token`: the reply to the hello; `roteiro` runs as the agent inside the inner session.
  PontaFalsa(std::string token, Roteiro roteiro) {
    auto o = rede::ouvir("127.0.0.1:0");
    if (!o) throw std::runtime_error(o.error().texto);
    ouvinte_ = std::move(*o);
    auto id = rede::gerarIdentidade("servidor de teste");
    auto idAgente = rede::gerarIdentidade("agente de teste");
    if (!id || !idAgente) throw std::runtime_error("identidade");
    t_ = std::thread([this, token, roteiro, id = *id, idAgente = *idAgente] {
      auto c = ouvinte_->aceitar();
      if (!c) return;
      auto externa = rede::servidorTLS(std::move(*c), id);
      if (!externa) return;
      auto ola = protocolo::Ler(**externa);
      if (!ola) return;
      ola_ = base::texto(ola->dados);
      (void)protocolo::Escrever(**externa, protocolo::TipoOK, base::visao(token));
      if (!token.empty()) {
        auto caminho = protocolo::Ler(**externa);
        if (!caminho) return;
        decisao_ = caminho->dados;
      }
      auto interna = rede::servidorTLS(std::move(*externa), idAgente);
      if (!interna) return;
      auto der = rede::derDoCertificado(idAgente.certificadoPem);
      roteiro(**interna, seguranca::Impressao(*der));
      // Hold the connection open until the viewer lets go.
      std::uint8_t b[64];
      while ((*interna)->ler(b)) {
      }
    });
  }
  ~PontaFalsa() {
    ouvinte_->fechar();
    if (t_.joinable()) t_.join();
  }
  std::string endereco() const { return ouvinte_->endereco(); }
  std::string ola() {
    if (t_.joinable()) t_.join();
    return ola_;
  }
  Bytes decisao() const { return decisao_; }

 private:
  std::unique_ptr<rede::Ouvinte> ouvinte_;
  std::thread t_;
  std::string ola_;
  Bytes decisao_;
};

// The agent's side done right, with `ajuste` applied to what it sends.
struct Agente {
  std::size_t tamanhoDesafio = 32;
  bool provaErrada = false;
  std::size_t tamanhoProva = 32;
  bool pararAposDesafio = false;

  void operator()(rede::FluxoTLS& f, const std::string& impressao) const {
    Bytes a(tamanhoDesafio, 0x5A);
    (void)protocolo::Escrever(f, protocolo::TipoDesafio, a);
    if (pararAposDesafio) return;
    auto senha = protocolo::esperar(f, protocolo::TipoSenha);
    if (!senha || senha->size() != 65) return;
    base::Visao v(senha->data(), 32);
    auto prova = seguranca::Prova(chaveTeste, "agente", impressao, a, v);
    Bytes enviada(prova.begin(), prova.end());
    if (provaErrada) enviada[0] ^= 1;
    enviada.resize(tamanhoProva);
    (void)protocolo::Escrever(f, protocolo::TipoOK, enviada);
  }
};

class Abrir : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (pasta_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pasta_ / "dados").c_str(), 1);
    ::setenv("HOME", pasta_.caminho().c_str(), 1);
  }
  void TearDown() override { testes::aguardarDerivacoes(); }

  static base::Resultado<std::unique_ptr<visualizador::conexao>> abrir(const std::string& servidor,
                                                                       const visualizador::OpcoesSessao& opcoes = {}) {
    return visualizador::abrir(servidor, "123456789", testes::contada([] { return chaveTeste; }),
                               protocolo::ModoSenhaComputador, opcoes);
  }

  testes::PastaTemp pasta_;
};

TEST_F(Abrir, RespostasDoAgente) {
  struct Caso {
    const char* nome;
    Agente agente;
    std::string erro;  // empty: success
  } casos[] = {
      {"certo", {}, ""},
      {"desafio de 31 bytes", {.tamanhoDesafio = 31}, "desafio inválido"},
      {"desafio de 33 bytes", {.tamanhoDesafio = 33}, "desafio inválido"},
      {"prova de 31 bytes",
       {.tamanhoProva = 31},
       "o computador não provou que conhece a senha: possível interceptação"},
      {"prova errada", {.provaErrada = true}, "o computador não provou que conhece a senha: possível interceptação"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PontaFalsa p("", c.agente);
    auto r = abrir(p.endereco());
    if (c.erro.empty()) {
      ASSERT_TRUE(r) << r.error().texto;
      EXPECT_EQ((*r)->caminho, "pelo servidor");
      // No deadline is left on the session: a pause of any length must not end it.
      (*r)->c->definirPrazoLeitura(rede::semPrazo);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().texto, c.erro);
    }
  }
}

// Work given for the wait runs once, on the caller's thread, while the key is still being
// derived; the session then opens as usual.
TEST_F(Abrir, TrabalhoDuranteADerivacao) {
  PontaFalsa p("", Agente{});
  std::atomic<bool> pronta{false};
  int vezes = 0;
  bool antesDaChave = false;
  const auto eu = std::this_thread::get_id();
  std::thread::id onde;
  auto r = visualizador::abrir(
      p.endereco(), "123456789",
      [&pronta] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pronta = true;
        return chaveTeste;
      },
      protocolo::ModoSenhaComputador, {},
      [&] {
        ++vezes;
        antesDaChave = !pronta;
        onde = std::this_thread::get_id();
      });
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ(vezes, 1);
  EXPECT_TRUE(antesDaChave);
  EXPECT_EQ(onde, eu);
}

TEST_F(Abrir, ErroDoServidorPassaComoVeio) {
  auto o = rede::ouvir("127.0.0.1:0");
  ASSERT_TRUE(o);
  auto id = rede::gerarIdentidade("s");
  std::thread t([&] {
    auto c = (*o)->aceitar();
    auto f = rede::servidorTLS(std::move(*c), *id);
    (void)protocolo::Ler(**f);
    (void)protocolo::Escrever(**f, protocolo::TipoErro, base::visao("computador desligado"));
  });
  auto r = abrir((*o)->endereco());
  t.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "computador desligado");
}

TEST_F(Abrir, TokenInvalidoFicaNoServidor) {
  PontaFalsa p("nao-e-hexadecimal\nresto ignorado", Agente{});
  auto r = abrir(p.endereco());
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ((*r)->caminho, "pelo servidor");
  (*r)->fechar();
  EXPECT_EQ(p.decisao(), Bytes{0});
}

TEST_F(Abrir, SemDiretoNaoProcuraCaminho) {
  PontaFalsa p(std::string(32, 'a'), Agente{});
  auto r = abrir(p.endereco(), {.semDireto = true});
  ASSERT_TRUE(r) << r.error().texto;
  (*r)->fechar();
  EXPECT_EQ(p.decisao(), Bytes{0});
}

TEST_F(Abrir, OlaLevaOTokenSoParaOMesmoServidor) {
  std::array<std::uint8_t, 32> k{};
  ASSERT_TRUE(visualizador::salvarLogin("127.0.0.1:7070", "a@b.c", "tok123", k));
  struct Caso {
    std::string servidor;
    bool comToken;
  } casos[] = {{"127.0.0.1:7070", true}, {"127.0.0.1:7071", false}, {"LOCALHOST:7070", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.servidor);
    auto j = base::lerJsonOrdenado(visualizador::jsonOla(c.servidor));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->contains("token"), c.comToken);
    if (c.comToken) {
      EXPECT_EQ((*j)["token"], "tok123");
    }
    EXPECT_EQ((*j)["aparelho"], "windows");
    EXPECT_EQ(j->begin().key(), c.comToken ? "token" : (j->contains("maquina") ? "maquina" : "aparelho"));
  }
}

TEST_F(Abrir, OlaPeloFio) {
  PontaFalsa p("", Agente{});
  auto r = abrir(p.endereco());
  ASSERT_TRUE(r) << r.error().texto;
  (*r)->fechar();
  const std::string ola = p.ola();
  ASSERT_EQ(ola.rfind("123456789\n{", 0), 0u) << ola;
  EXPECT_EQ(ola.find(' '), std::string::npos);
  EXPECT_EQ(ola.back(), '}');
}

// A peer that stops after the challenge: the viewer gives up at its set-up deadline (30 s by
// default, shortened here), with the deadline error.
TEST_F(Abrir, AgenteMudoAposODesafio) {
  PontaFalsa p("", Agente{.pararAposDesafio = true});
  const auto prazo = 300ms;
  auto inicio = std::chrono::steady_clock::now();
  auto r = abrir(p.endereco(), {.prazoEtapa = prazo});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, base::TipoErro::Prazo) << r.error().texto;
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, prazo);
}

}  // namespace

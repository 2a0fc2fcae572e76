// Whole sessions between the real servidor and agente, driven by the small client.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/hex.hpp"
#include "comum/processos.hpp"
#include "ferramentas/cliente.hpp"

namespace {

using namespace testes;
using namespace std::chrono_literals;

constexpr int largura = 320, altura = 200;

// Reads frames until `n` TipoQuadro frames arrived; each must decode to the announced size.
void receberQuadros(SessaoCliente& s, int n, base::Bytes* ultimoJpeg = nullptr) {
  s.c->definirPrazo(rede::Relogio::now() + 30s);
  for (int i = 0; i < n;) {
    auto m = protocolo::Ler(*s.c);
    ASSERT_TRUE(m) << m.error().texto;
    if (m->tipo != protocolo::TipoQuadro) continue;
    protocolo::QuadroTela q;
    ASSERT_TRUE(protocolo::LerQuadro(m->dados, q));
    EXPECT_EQ(q.largura, largura);
    EXPECT_EQ(q.altura, altura);
    int w = 0, h = 0;
    ASSERT_TRUE(decodificarJpeg(q.jpeg, w, h)) << "quadro " << i << " não é um JPEG";
    EXPECT_EQ(w, largura);
    EXPECT_EQ(h, altura);
    if (ultimoJpeg) ultimoJpeg->assign(q.jpeg.begin(), q.jpeg.end());
    ++i;
  }
  s.c->definirPrazo(rede::semPrazo);
}

class Sessoes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    servidor_ = new ServidorTeste();
    agente_ = new AgenteTeste(servidor_->endereco(),
                              {"-largura", std::to_string(largura), "-altura", std::to_string(altura), "-qps", "30"});
  }
  static void TearDownTestSuite() {
    if (agente_) {
      EXPECT_EQ(agente_->parar(), 0) << agente_->textoLog();
    }
    if (servidor_) {
      EXPECT_EQ(servidor_->parar(), 0) << servidor_->textoLog();
    }
    delete agente_;
    delete servidor_;
    agente_ = nullptr;
    servidor_ = nullptr;
  }
  PedidoSessao pedido(bool direto = false) const {
    auto p = pedidoComSenha(servidor_->endereco(), agente_->id(), agente_->senha());
    p.direto = direto;
    return p;
  }
  static ServidorTeste* servidor_;
  static AgenteTeste* agente_;
};
ServidorTeste* Sessoes::servidor_ = nullptr;
AgenteTeste* Sessoes::agente_ = nullptr;

TEST_F(Sessoes, QuadrosEEntradaChegamPeloServidorEPeloCaminhoDireto) {
  struct Caso {
    bool direto;
    const char* caminho;
    std::uint16_t x, y, vk;
    std::int16_t roda;
  } casos[] = {
      {false, "pelo servidor", 1234, 54321, 0x41, -120},
      {true, "direto", 65535, 0, 0x2E, 240},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    auto s = abrirSessao(pedido(c.direto));
    ASSERT_TRUE(s) << s.error().texto << "\n" << agente_->textoLog();
    EXPECT_EQ((*s)->caminho, c.caminho);
    receberQuadros(**s, 5);

    ASSERT_TRUE((*s)->enviar(protocolo::TipoMouse, protocolo::Mouse(c.x, c.y, protocolo::MouseEsquerdoDesce, 0)));
    ASSERT_TRUE((*s)->enviar(protocolo::TipoMouse, protocolo::Mouse(c.x, c.y, protocolo::MouseRoda, c.roda)));
    ASSERT_TRUE((*s)->enviar(protocolo::TipoTecla,
                             protocolo::Tecla(c.vk, protocolo::TeclaPressionada | protocolo::TeclaEstendida)));
    auto chegou = [&](const nlohmann::json& esperado) {
      return esperarAte([&] {
        for (auto e : agente_->entradas()) {
          e.erase("sessao");
          if (e == esperado) return true;
        }
        return false;
      });
    };
    EXPECT_TRUE(
        chegou({{"tipo", "mouse"}, {"x", c.x}, {"y", c.y}, {"acao", protocolo::MouseEsquerdoDesce}, {"roda", 0}}));
    EXPECT_TRUE(chegou({{"tipo", "mouse"}, {"x", c.x}, {"y", c.y}, {"acao", protocolo::MouseRoda}, {"roda", c.roda}}));
    EXPECT_TRUE(chegou({{"tipo", "tecla"}, {"vk", c.vk}, {"flags", 3}}));
    // The session keeps streaming after input.
    receberQuadros(**s, 2);
  }
}

TEST_F(Sessoes, SenhaErradaRecebeOTextoDoAgente) {
  auto p = pedido();
  p.chave = seguranca::Chave(agente_->senha() + "x", agente_->id());
  auto s = abrirSessao(p);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().texto, "senha incorreta");
}

TEST_F(Sessoes, ModoContaUsaAChaveDoAgenteJson) {
  auto chaveConta = seguranca::ChaveConta("senha da conta", "ana@exemplo.com");
  auto outra = seguranca::ChaveConta("outra", "ana@exemplo.com");
  struct Caso {
    const char* nome;
    std::string chaveNoArquivo;  // empty: key absent
    seguranca::Chave32 chave;
    std::string erro;  // empty: the session opens
  } casos[] = {
      {"sem conta", "", chaveConta, "este computador não está em uma conta"},
      {"chave certa", base::hex(chaveConta), chaveConta, ""},
      {"chave errada", base::hex(chaveConta), outra, "senha incorreta"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    agente_->alterarConfig([&](nlohmann::json& j) {
      if (c.chaveNoArquivo.empty())
        j.erase("chave_conta");
      else
        j["chave_conta"] = c.chaveNoArquivo;
    });
    auto p = pedido();
    p.modo = protocolo::ModoConta;
    p.chave = c.chave;
    auto s = abrirSessao(p);
    if (c.erro.empty()) {
      ASSERT_TRUE(s) << s.error().texto;
      receberQuadros(**s, 1);
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().texto, c.erro);
    }
  }
  agente_->alterarConfig([](nlohmann::json& j) { j.erase("chave_conta"); });
}

TEST_F(Sessoes, ComputadorDesconectadoRecebeOTextoDoServidor) {
  auto p = pedido();
  p.id = "999999999";
  auto s = abrirSessao(p);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().texto, "o computador 999999999 não está conectado ao servidor");
}

// The second pair runs on the screens the agent keeps from the first.
TEST_F(Sessoes, VariosVisualizadoresAoMesmoTempo) {
  for (int rodada = 0; rodada < 2; ++rodada) {
    SCOPED_TRACE(rodada);
    auto a = abrirSessao(pedido());
    auto b = abrirSessao(pedido(true));
    ASSERT_TRUE(a) << a.error().texto;
    ASSERT_TRUE(b) << b.error().texto;
    std::thread ta([&] { receberQuadros(**a, 5); });
    receberQuadros(**b, 5);
    ta.join();
    (*a)->c->fechar();
    (*b)->c->fechar();
  }
}

TEST(Servidor, CertificadoSobreviveAoReinicioEOutroEhRecusadoPeloPino) {
  PastaTemp dados;
  std::string primeira, segunda, vista;
  auto impressaoDe = [&](ServidorTeste& s, std::string& saida) {
    // An account request needs no agent: any frame that completes the handshake will do.
    PedidoSessao p;
    p.servidor = s.endereco();
    p.id = "000000000";
    p.impressaoVista = &saida;
    (void)abrirSessao(p);
  };
  {
    ServidorTeste s({}, dados.caminho());
    impressaoDe(s, primeira);
    ASSERT_EQ(s.parar(), 0);
  }
  {
    ServidorTeste s({}, dados.caminho());
    impressaoDe(s, segunda);
  }
  ASSERT_EQ(primeira.size(), 64u);
  EXPECT_EQ(primeira, segunda);

  ServidorTeste outro;  // a fresh data folder, so a fresh certificate
  PedidoSessao p;
  p.servidor = outro.endereco();
  p.id = "000000000";
  p.impressao = primeira;
  auto s = abrirSessao(p);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().texto.find("o certificado do servidor mudou"), std::string::npos) << s.error().texto;
}

TEST(Servidor, SoVeCifraDaSessaoInterna) {
  PastaTemp pasta;
  std::string copia = pasta / "revezado.bin";
  ServidorTeste servidor({"-copia-revezamento", copia});
  AgenteTeste agente(servidor.endereco(), {"-largura", std::to_string(largura), "-altura", std::to_string(altura)});
  auto p = pedidoComSenha(servidor.endereco(), agente.id(), agente.senha());
  auto s = abrirSessao(p);
  ASSERT_TRUE(s) << s.error().texto;
  base::Bytes jpeg;
  receberQuadros(**s, 5, &jpeg);
  (*s)->c->fechar();
  ASSERT_TRUE(esperarAte([&] { return servidor.textoLog().find("terminada") != std::string::npos; }));
  std::string revezado = lerArquivo(copia);
  ASSERT_GT(revezado.size(), 5 * jpeg.size() / 2) << "o revezamento não foi gravado";
  // The JPEG's opening (start marker and headers, the same in every frame) and a slice of its data.
  std::string inicio(jpeg.begin(), jpeg.begin() + 24);
  std::string meio(jpeg.begin() + jpeg.size() / 2, jpeg.begin() + jpeg.size() / 2 + 24);
  EXPECT_EQ(revezado.find(inicio), std::string::npos);
  EXPECT_EQ(revezado.find(meio), std::string::npos);
}

TEST(Servidor, TokenVazioRevezaSemDecisao) {
  ServidorTeste servidor({"-token-vazio"});
  AgenteTeste agente(servidor.endereco(), {"-largura", std::to_string(largura), "-altura", std::to_string(altura)});
  auto p = pedidoComSenha(servidor.endereco(), agente.id(), agente.senha());
  p.direto = true;  // ignored without a token
  auto s = abrirSessao(p);
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_EQ((*s)->caminho, "pelo servidor");
  receberQuadros(**s, 5);
}

}  // namespace

// Account requests against an in-process TLS server that answers whatever the case says.
#include <gtest/gtest.h>

#include <thread>

#include "conta/conta.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"
#include "seguranca/seguranca.hpp"

namespace {

// Accepts one connection, records the request and answers with one frame.
class ServicoFalso {
 public:
  ServicoFalso(std::uint8_t tipo, std::string resposta) {
    auto o = rede::ouvir("127.0.0.1:0");
    if (!o) throw std::runtime_error(o.error().texto);
    ouvinte_ = std::move(*o);
    identidade_ = *rede::gerarIdentidade("contas");
    t_ = std::thread([this, tipo, resposta] {
      auto c = ouvinte_->aceitar();
      if (!c) return;
      auto f = rede::servidorTLS(std::move(*c), identidade_);
      if (!f) return;
      (*f)->definirPrazo(rede::Relogio::now() + std::chrono::seconds(30));
      auto m = protocolo::Ler(**f);
      if (!m) return;
      tipoPedido_ = m->tipo;
      pedido_ = base::texto(m->dados);
      (void)protocolo::Escrever(**f, tipo, base::visao(resposta));
      std::uint8_t b[16];
      while ((*f)->ler(b)) {
      }
    });
  }
  ~ServicoFalso() {
    ouvinte_->fechar();
    if (t_.joinable()) t_.join();
  }
  std::string endereco() const { return ouvinte_->endereco(); }
  std::string impressao() const { return seguranca::Impressao(*rede::derDoCertificado(identidade_.certificadoPem)); }
  std::string pedido() {
    if (t_.joinable()) t_.join();
    return pedido_;
  }
  std::uint8_t tipoPedido() {
    if (t_.joinable()) t_.join();
    return tipoPedido_;
  }

 private:
  std::unique_ptr<rede::Ouvinte> ouvinte_;
  rede::IdentidadeTLS identidade_;
  std::thread t_;
  std::uint8_t tipoPedido_ = 0;
  std::string pedido_;
};

// A valid reply of exactly `n` bytes: the e-mail the cases expect, padded with a long site.
std::string respostaDeTamanho(std::size_t n) {
  const std::string inicio = R"({"email":"a@b","site":")", fim = R"("})";
  return inicio + std::string(n - inicio.size() - fim.size(), 'w') + fim;
}

TEST(Pedido, MembrosVaziosFicamDeFora) {
  struct Caso {
    conta::Pedido p;
    std::string json;
  } casos[] = {
      {{.Acao = "lista", .Token = "t"}, R"({"acao":"lista","token":"t"})"},
      {{.Acao = "sair"}, R"({"acao":"sair"})"},
      {{.Acao = "entrar", .Email = "a@b", .Login = "ab", .Maquina = "w1"},
       R"({"acao":"entrar","email":"a@b","login":"ab","maquina":"w1"})"},
      {{.Acao = "vincular", .Email = "", .Login = "", .Nome = "pc \"1\"", .Token = "t", .ID = "123"},
       R"({"acao":"vincular","nome":"pc \"1\"","token":"t","id":"123"})"},
  };
  for (const auto& c : casos) EXPECT_EQ(conta::jsonPedido(c.p), c.json);
}

TEST(Resposta, Leitura) {
  auto r = conta::lerResposta(
      R"({"token":"x","email":"a@b","outro":1,"dispositivos":[{"id":"123456789","nome":"pc","online":true,"visto":17,"extra":[]}]})");
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ(r->Token, "x");
  ASSERT_EQ(r->Dispositivos.size(), 1u);
  EXPECT_TRUE(r->Dispositivos[0].Online);
  EXPECT_EQ(r->Dispositivos[0].Visto, 17);

  auto semLista = conta::lerResposta(R"({"email":"a@b"})");
  ASSERT_TRUE(semLista);
  EXPECT_TRUE(semLista->Dispositivos.empty());

  for (const char* ruim : {"", "{", "[]", R"({"token":5})", R"({"dispositivos":{}})", R"({"dispositivos":[1]})"}) {
    SCOPED_TRACE(ruim);
    auto e = conta::lerResposta(ruim);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().texto.rfind("resposta inválida do servidor: ", 0), 0u) << e.error().texto;
  }
}

// An account of ten thousand computers: about 1.3 MB of reply.
std::string contaGrande() {
  std::string r = R"({"email":"a@b","dispositivos":[)";
  for (int i = 0; i < 10000; ++i) {
    if (i) r += ",";
    r += R"({"id":")" + std::to_string(100000000 + i) + R"(","nome":"computador da sala )" + std::to_string(i) +
         R"( do segundo andar, perto da janela","online":false,"visto":1700000000})";
  }
  return r + "]}";
}

TEST(Pedir, RespostasDoServico) {
  struct Caso {
    const char* nome;
    std::uint8_t tipo;
    std::string resposta;
    std::string erro;  // empty: success
  } casos[] = {
      {"ok", protocolo::TipoOK, R"({"email":"a@b","dispositivos":[]})", ""},
      {"sessão expirada", protocolo::TipoErro, "sessão expirada", "sessão expirada"},
      {"tipo inesperado", protocolo::TipoSenha, "x", "resposta inesperada 9"},
      {"json ruim", protocolo::TipoOK, "nada", "resposta inválida do servidor: "},
      // The peer's text goes to the caller as it came; showing it safely is the caller's part.
      {"erro com escapes", protocolo::TipoErro, "\x1b[2J\x1b]0;x\afalhou\n", "\x1b[2J\x1b]0;x\afalhou\n"},
      {"conta de 10 000 computadores", protocolo::TipoOK, contaGrande(), ""},
      {"resposta no limite", protocolo::TipoOK, respostaDeTamanho(conta::TamanhoMaximoResposta), ""},
      {"resposta longa demais", protocolo::TipoOK, respostaDeTamanho(conta::TamanhoMaximoResposta + 1),
       "mensagem grande demais"},
      {"erro longo demais", protocolo::TipoErro, std::string(conta::TamanhoMaximoResposta + 1, 'e'),
       "mensagem grande demais"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServicoFalso s(c.tipo, c.resposta);
    std::string aprendida;
    auto r =
        conta::Pedir(s.endereco(), "", [&](const std::string& f) { aprendida = f; }, {.Acao = "lista", .Token = "t"});
    EXPECT_EQ(s.tipoPedido(), protocolo::TipoConta);
    EXPECT_EQ(s.pedido(), R"({"acao":"lista","token":"t"})");
    EXPECT_EQ(aprendida, s.impressao());
    if (c.erro.empty()) {
      ASSERT_TRUE(r) << r.error().texto;
      EXPECT_EQ(r->Email, "a@b");
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().texto.substr(0, c.erro.size()), c.erro);
    }
  }
}

TEST(Pedir, OutroCertificadoNadaEscreve) {
  ServicoFalso s(protocolo::TipoOK, "{}");
  const std::string esperada(64, '0');
  auto r = conta::Pedir(s.endereco(), esperada, nullptr, {.Acao = "sair", .Token = "segredo"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "o certificado do servidor mudou (esperado 000000000000…, recebido " +
                                 seguranca::curta(s.impressao()) + "…): possível interceptação");
  EXPECT_EQ(s.pedido(), "");
}

}  // namespace

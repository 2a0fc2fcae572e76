// A server whose error texts are hostile (escape sequences, control characters, invalid UTF-8, a
// 16 MiB text): what the viewer writes to its standard output and its log must be plain, bounded
// text, whatever mode it runs in.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"
#include "sessao/visualizador.hpp"

namespace {

using testes::Execucao;
using testes::Usuario;

// Answers the first frame of every connection with TipoErro and `texto`.
class ServidorHostil {
 public:
  explicit ServidorHostil(std::string texto) {
    auto o = rede::ouvir("127.0.0.1:0");
    if (!o) throw std::runtime_error(o.error().texto);
    ouvinte_ = std::move(*o);
    auto id = rede::gerarIdentidade("servidor hostil");
    if (!id) throw std::runtime_error(id.error().texto);
    t_ = std::thread([this, texto = std::move(texto), id = *id] {
      while (auto c = ouvinte_->aceitar()) {
        auto f = rede::servidorTLS(std::move(*c), id);
        if (!f) continue;
        (*f)->definirPrazo(rede::Relogio::now() + std::chrono::seconds(30));
        if (!protocolo::Ler(**f)) continue;
        (void)protocolo::Escrever(**f, protocolo::TipoErro, base::visao(texto));
        std::uint8_t b[64];
        while ((*f)->ler(b)) {
        }
      }
    });
  }
  ~ServidorHostil() {
    ouvinte_->fechar();
    t_.join();
  }
  std::string endereco() const { return ouvinte_->endereco(); }

 private:
  std::unique_ptr<rede::Ouvinte> ouvinte_;
  std::thread t_;
};

const std::string hostil = "\x1b]0;janela falsa\x07\x1b[2J\x1b[31mfalhou\r\n2026/01/01 00:00:00 ok\xc2\x9b\xff fim";
const std::string limpo = "]0;janela falsa[2J[31mfalhou2026/01/01 00:00:00 ok\xef\xbf\xbd fim";

// The log's last line without its date and time.
std::string ultimaLinha(const std::string& log) {
  std::string s = log;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  s = s.substr(s.rfind('\n') + 1);
  return s.size() >= 20 ? s.substr(20) : s;
}

TEST(TextoDoPar, ListagemPorEmailMostraTextoLimpo) {
  struct {
    const char* nome;
    std::string texto, mostrado;
  } casos[] = {
      {"escapes e controles", hostil, limpo},
      {"maior que a resposta aceita", std::string(16 * 1024 * 1024 + 1, 'x'), "mensagem grande demais"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorHostil s(c.texto);
    Usuario u;
    Execucao r = u.rodar({"-servidor", s.endereco(), "-email", "ana@exemplo.com"},
                         {{"TAVELQUIMORA_SENHA_CONTA", "uma senha boa"}});
    EXPECT_EQ(r.status, 1) << r.log;
    EXPECT_EQ(r.saida, "erro: " + c.mostrado + "\n");
  }
}

TEST(TextoDoPar, ErroFatalDaSessaoNoLogLimpo) {
  struct {
    const char* nome;
    std::string texto, mostrado;
  } casos[] = {
      {"escapes e controles", hostil, limpo},
      {"16 MiB", std::string(16 * 1024 * 1024 - 64, 'x'), std::string(1021, 'x') + "\u2026"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorHostil s(c.texto);
    Usuario u;
    // The name comes from the account service when the panel starts the session.
    Execucao r = u.rodar({"-servidor", s.endereco(), "-id", "123456789", "-nome", "Sala\x1b[8m", "-sem-direto",
                          "-teste", u.arquivo("q.png")},
                         {{"TAVELQUIMORA_SENHA", "s"}});
    EXPECT_EQ(r.status, 1) << r.log.substr(0, 2000);
    EXPECT_EQ(ultimaLinha(r.log), "Não conectou em Sala[8m: " + c.mostrado);
    EXPECT_EQ(r.log.find('\x1b'), std::string::npos);
    EXPECT_LT(r.log.size(), 4096u);
  }
}

}  // namespace

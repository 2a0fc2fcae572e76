// The built program run as a user would: exit statuses and exactly what lands on stderr.

#include <map>
#include <regex>

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/descritor.hpp"
#include "comum/ambiente.hpp"
#include "comum/processos.hpp"
#include "comum/programa.hpp"

namespace {

struct Rodada {
  int status = -1;
  std::string saida, erros;
};

class Programa : public teste::ComPasta {
 public:
  // Runs the viewer with a clean environment: our folders, no display, no password variable.
  Rodada rodar(std::vector<std::string> args, std::vector<std::string> ambienteExtra = {}) {
    std::map<std::string, std::string> amb = {{"PATH", "/usr/bin:/bin"},
                                              {"HOME", raiz + "/home"},
                                              {"XDG_CONFIG_HOME", raiz + "/config"},
                                              {"XDG_DATA_HOME", raiz + "/dados"},
                                              {"LANG", "C.UTF-8"}};
    for (const auto& e : ambienteExtra) {
      auto p = e.find('=');
      amb[e.substr(0, p)] = p == std::string::npos ? "" : e.substr(p + 1);
    }
    auto r = testes::rodarPrograma(BINARIO_VISUALIZADOR, args, amb, raiz);
    if (r.status == -1) ADD_FAILURE() << "o programa não rodou até o fim";
    return {r.status, r.saida, r.log};
  }
};

const char* opcoes[][2] = {
    {"servidor", "endereço do servidor (host:porta)"},
    {"id", "ID do computador (sem ele, abre o painel)"},
    {"senha", "senha do computador (mais seguro: a variável TAVELQUIMORA_SENHA, que outros usuários não veem)"},
    {"conta", "entra com a conta salva neste PC, sem senha do computador"},
    {"nome", "nome mostrado no título da janela"},
    {"teste", "sem janela: salva o primeiro quadro neste PNG e sai"},
    {"email", "sem janela: entra na conta (com -senha-conta) e lista os computadores"},
    {"senha-conta",
     "senha da conta, com -email (mais seguro: a variável TAVELQUIMORA_SENHA_CONTA, que outros usuários não veem)"},
    {"criar", "com -email: cria a conta em vez de entrar"},
    {"sem-direto", "não tenta o caminho direto; tudo passa pelo servidor"},
};

std::string usoEsperado() {
  std::string u = "Usage of visualizador:\n";
  for (const auto& [nome, ajuda] : opcoes) {
    bool interruptor =
        std::string(nome) == "conta" || std::string(nome) == "criar" || std::string(nome) == "sem-direto";
    u += std::string("  -") + nome + (interruptor ? "" : " string") + "\n    \t" + ajuda + "\n";
  }
  return u;
}

TEST_F(Programa, AjudaListaTodasAsOpcoes) {
  for (const char* pedido : {"-h", "-help", "--h", "--help"}) {
    SCOPED_TRACE(pedido);
    auto r = rodar({"-id", "1", pedido, "-x"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erros, usoEsperado());
    EXPECT_EQ(r.saida, "");
  }
}

TEST_F(Programa, LinhaMalFormada) {
  struct {
    std::vector<std::string> args;
    std::string mensagem;
  } casos[] = {
      {{"-porta", "1"}, "flag provided but not defined: -porta"},
      {{"-id"}, "flag needs an argument: -id"},
      {{"-conta=sim", "-id", "1"}, "invalid boolean value \"sim\" for -conta: parse error"},
      {{"---id", "1"}, "bad flag syntax: ---id"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    auto r = rodar(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.erros, c.mensagem + "\n" + usoEsperado());
    EXPECT_EQ(r.saida, "");
  }
}

// A fatal error is one standard log line and status 1; with no display there is no box to
// wait for, with or without -teste.
TEST_F(Programa, ErrosFatais) {
  struct {
    const char* nome;
    std::vector<std::string> args;
    std::string contaJson;  // written before the run when not empty
    std::string mensagem;
  } casos[] = {
      {"semSenha", {"-id", "123", "-teste", "x.png"}, "", "Informe a senha do computador (-senha) ou use -conta."},
      {"semSenhaComJanela", {"-id", "123"}, "", "Informe a senha do computador (-senha) ou use -conta."},
      {"senhaVaziaNoIgual",
       {"-id", "123", "-senha=", "-teste", "x.png"},
       "",
       "Informe a senha do computador (-senha) ou use -conta."},
      {"contaSemLogin", {"-id", "123", "-conta", "-teste", "x.png"}, "", "Entre na conta pelo painel antes."},
      {"contaSemLoginComJanela", {"-id", "123", "-conta", "-senha", "s"}, "", "Entre na conta pelo painel antes."},
      {"contaComChaveQueNaoAbre",
       {"-id", "123", "-conta", "-teste", "x.png"},
       R"({"servidor":"s:1","email":"e","token":"abc","chave_conta":""})",
       "não consegui abrir a chave da conta; entre na conta de novo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove(pastaPrograma() + "/conta.json");
    if (!c.contaJson.empty()) teste::escreverTudo(pastaPrograma() + "/conta.json", c.contaJson);
    auto r = rodar(c.args);
    EXPECT_EQ(r.status, 1);
    static const std::regex dataHora("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} ");
    ASSERT_GE(r.erros.size(), 20u) << r.erros;
    EXPECT_TRUE(std::regex_match(r.erros.substr(0, 20), dataHora)) << r.erros;
    EXPECT_EQ(r.erros.substr(20), c.mensagem + "\n");
    EXPECT_EQ(r.saida, "");
  }
}

TEST_F(Programa, SenhaDoAmbienteBasta) {
  auto r = rodar({"-id", "123", "-teste", "x.png"}, {"TAVELQUIMORA_SENHA=segredo"});
  EXPECT_EQ(r.erros.find("Informe a senha"), std::string::npos) << r.erros;
}

// A password given on the line leaves what other processes see of the line as soon as it is read,
// not when the session ends: here the session waits on a server that never answers.
TEST_F(Programa, SenhaSaiDaLinhaDeComandoVisivel) {
  base::Descritor ouvinte(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(ouvinte.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(ouvinte.get(), 8), 0);
  ASSERT_EQ(::getsockname(ouvinte.get(), reinterpret_cast<sockaddr*>(&a), &n), 0);
  const std::string servidor = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  const std::string senha = "senha-secreta-42";
  const std::vector<std::string> formas[] = {
      {"-senha", senha},
      {"-senha=" + senha},
      {"--senha", senha, "-senha-conta", senha + "-conta"},
  };
  for (const auto& forma : formas) {
    SCOPED_TRACE(forma[0]);
    std::vector<std::string> args{"-servidor", servidor, "-id", "123456789", "-teste", raiz + "/q.png"};
    args.insert(args.end(), forma.begin(), forma.end());
    testes::Processo p(BINARIO_VISUALIZADOR, args, {{"XDG_CONFIG_HOME", raiz + "/config"}}, raiz + "/log");
    const std::string cmdline = "/proc/" + std::to_string(p.pid()) + "/cmdline";
    std::string visto;
    const bool saiu = testes::esperarAte(
        [&] {
          visto = testes::lerArquivo(cmdline);
          return !visto.empty() && visto.find("senha-secreta") == std::string::npos;
        },
        std::chrono::seconds(8));
    std::replace(visto.begin(), visto.end(), '\0', ' ');
    EXPECT_TRUE(saiu) << visto;
    EXPECT_TRUE(p.vivo()) << "still waiting for the server";
    EXPECT_NE(visto.find("-id 123456789"), std::string::npos) << visto;
  }
}

// An e-mail no account can have is refused with its reason before anything is sent: the server
// named here would only refuse the connection.
TEST_F(Programa, EmailImpossivelRecusadoAntesDePedir) {
  struct {
    const char* nome;
    std::string email, erro;
  } casos[] = {
      {"100 KB", std::string(100000, 'a') + "@b.com", "o e-mail é longo demais (mais de 254 bytes)"},
      {"não UTF-8", "ana\xff@b.com", "o e-mail tem caracteres inválidos (não é UTF-8)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = rodar({"-servidor", "127.0.0.1:1", "-email", c.email}, {"TAVELQUIMORA_SENHA_CONTA=uma senha boa"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.saida, "erro: " + c.erro + "\n");
  }
}

}  // namespace

// The agent and the server as programs: agente.json, -instalar -silencioso, the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "comum/processos.hpp"

namespace {

using namespace testes;
using namespace std::chrono_literals;

int modo(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

std::string textoDe(const std::string& caminho) {
  std::string s = lerArquivo(caminho);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\0')) s.pop_back();
  return s;
}

// Processes named "agente" whose configuration folder is `pasta`.
std::vector<int> agentesCom(const std::string& pasta) {
  std::vector<int> v;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string nome = e.path().filename();
    if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
    if (textoDe(e.path() / "comm") != "agente") continue;
    std::string env = lerArquivo(e.path() / "environ");
    if (env.find("XDG_CONFIG_HOME=" + pasta + '\0') != std::string::npos) v.push_back(std::stoi(nome));
  }
  return v;
}

TEST(AgenteJson, CriadoNaPrimeiraPartidaEMantemChavesDesconhecidas) {
  ServidorTeste servidor;
  std::string id, senha;
  {
    AgenteTeste a(servidor.endereco(), {}, R"({"extra":{"a":[1,2]},"conta":"ana@exemplo.com","Zeta":null})");
    auto j = a.config();
    id = j.value("id", "");
    senha = j.value("senha", "");
    EXPECT_TRUE(std::regex_match(id, std::regex("[1-9][0-9]{8}"))) << id;
    EXPECT_GE(senha.size(), 8u);
    EXPECT_EQ(j["extra"], nlohmann::json::parse(R"({"a":[1,2]})"));
    EXPECT_EQ(j["conta"], "ana@exemplo.com");
    EXPECT_TRUE(j.contains("Zeta"));
    EXPECT_EQ(modo(a.caminhoConfig()), 0600);
    EXPECT_EQ(a.parar(), 0);
  }
  // A second agent on another folder gets another identity; the same folder keeps its own.
  AgenteTeste b(servidor.endereco());
  EXPECT_NE(b.id(), id);
  EXPECT_EQ(modo(b.pasta() + "/TavelQuimora"), 0700);  // created by the agent itself
  EXPECT_EQ(modo(b.caminhoConfig()), 0600);
  auto pasta = b.pasta();
  EXPECT_EQ(b.parar(), 0);
  std::string antes = lerArquivo(b.caminhoConfig());
  Processo de_novo(BINARIO_AGENTE, {"-servidor", servidor.endereco()}, b.ambiente(), pasta + "/outra.log");
  ASSERT_TRUE(
      esperarAte([&] { return lerArquivo(pasta + "/outra.log").find("conectado ao servidor") != std::string::npos; }));
  EXPECT_EQ(lerArquivo(b.caminhoConfig()), antes);
  EXPECT_EQ(de_novo.parar(), 0);
}

TEST(Instalar, IniciaUmSoAgenteDestacado) {
  ServidorTeste servidor;
  PastaTemp pasta;
  std::map<std::string, std::string> ambiente{{"XDG_CONFIG_HOME", pasta.caminho()}};
  std::vector<std::string> args{"-instalar", "-silencioso", "-servidor", servidor.endereco()};
  const std::string trava = pasta / "TavelQuimora/agente.trava";
  struct Mata {
    std::string trava;
    ~Mata() {
      auto t = textoDe(trava);
      if (!t.empty()) ::kill(std::stoi(t), SIGKILL);
    }
  } mata{trava};

  Processo primeiro(BINARIO_AGENTE, args, ambiente, pasta / "saida1.txt");
  ASSERT_EQ(primeiro.esperar(), 0) << lerArquivo(pasta / "saida1.txt");
  EXPECT_EQ(lerArquivo(pasta / "saida1.txt"), "");  // silent
  // It comes back at the next login, with the same options and without the installing ones.
  const std::string autostart = lerArquivo(pasta / "autostart/tavelquimora-agente.desktop");
  EXPECT_NE(autostart.find("\nExec=" + std::filesystem::canonical(BINARIO_AGENTE).string() + " -servidor " +
                           servidor.endereco() + "\n"),
            std::string::npos)
      << autostart;
  auto j = nlohmann::json::parse(lerArquivo(pasta / "TavelQuimora/agente.json"));
  EXPECT_EQ(j.value("id", "").size(), 9u);
  auto rodando = agentesCom(pasta.caminho());
  ASSERT_EQ(rodando.size(), 1u);
  EXPECT_EQ(std::to_string(rodando[0]), textoDe(trava));
  // Detached: a session of its own, not a child of the test.
  EXPECT_EQ(::getsid(rodando[0]), rodando[0]);
  ASSERT_TRUE(esperarAte([&] {
    return lerArquivo(pasta / "TavelQuimora/agente.log").find("conectado ao servidor") != std::string::npos;
  }));

  Processo segundo(BINARIO_AGENTE, args, ambiente, pasta / "saida2.txt");
  EXPECT_EQ(segundo.esperar(), 0) << lerArquivo(pasta / "saida2.txt");
  EXPECT_EQ(agentesCom(pasta.caminho()), rodando);

  // Started by hand while it runs: refused, the running one untouched.
  Processo manual(BINARIO_AGENTE, {"-servidor", servidor.endereco()}, ambiente, pasta / "saida3.txt");
  EXPECT_EQ(manual.esperar(), 1);
  EXPECT_NE(lerArquivo(pasta / "saida3.txt").find("o agente já está rodando"), std::string::npos);
  EXPECT_EQ(agentesCom(pasta.caminho()), rodando);

  ::kill(rodando[0], SIGTERM);
  ASSERT_TRUE(esperarAte([&] { return agentesCom(pasta.caminho()).empty(); }));
  EXPECT_NE(lerArquivo(pasta / "TavelQuimora/agente.log").find("agente parado"), std::string::npos);
}

TEST(LinhaDeComando, AjudaEErros) {
  struct Caso {
    const char* programa;
    std::vector<std::string> args;
    int saida;
    const char* texto;
  } casos[] = {
      {BINARIO_SERVIDOR, {"-h"}, 0, "Usage of servidor"},
      {BINARIO_SERVIDOR, {"-nada"}, 2, "flag provided but not defined: -nada"},
      {BINARIO_SERVIDOR, {"-porta", "abc"}, 2, "invalid value \"abc\" for flag -porta"},
      {BINARIO_SERVIDOR, {"-validade", "sempre"}, 2, "invalid value \"sempre\" for flag -validade: parse error"},
      {BINARIO_SERVIDOR, {"-porta", "99999999999"}, 2, "value out of range"},
      {BINARIO_SERVIDOR, {"-porta", "70000"}, 2, "valor fora do intervalo"},
      {BINARIO_SERVIDOR, {"-espera", "-1s"}, 2, "valor fora do intervalo"},
      {BINARIO_SERVIDOR, {"-token-vazio=talvez"}, 2, "invalid boolean value \"talvez\" for -token-vazio"},
      {BINARIO_SERVIDOR, {"---porta", "1"}, 2, "bad flag syntax: ---porta"},
      {BINARIO_SERVIDOR, {"dados"}, 2, "argumento inesperado: \"dados\""},
      {BINARIO_AGENTE, {"-h"}, 0, "Usage of agente"},
      {BINARIO_AGENTE, {"-help"}, 0, "-largura int"},
      {BINARIO_AGENTE, {"-qps", "0"}, 2, "valor fora do intervalo"},
      {BINARIO_AGENTE, {"-largura"}, 2, "flag needs an argument: -largura"},
      {BINARIO_AGENTE, {"-tela", "vnc"}, 2, "-tela: sintetica ou x11"},
      {BINARIO_AGENTE, {"-display", ":0"}, 2, "-display só vale com -tela x11"},
      {BINARIO_AGENTE, {"-tela", "x11", "-display", ":9999"}, 1, "não consegui abrir o display X :9999"},
      // The options the detached agent is given are read from the line; a "--" or an argument
      // after them used to end this in an uncaught exception.
      {BINARIO_AGENTE, {"-instalar", "--"}, 2, "argumento inesperado: \"--\""},
      {BINARIO_AGENTE, {"-instalar", "-silencioso", "--", "x"}, 2, "argumento inesperado: \"x\""},
      {BINARIO_AGENTE, {"-instalar", "-"}, 2, "argumento inesperado: \"-\""},
      {BINARIO_AGENTE, {"--", "-instalar"}, 2, "argumento inesperado: \"-instalar\""},
  };
  PastaTemp pasta;
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.programa) + " " + c.args[0]);
    std::string saida = pasta / ("saida" + std::to_string(n++));
    Processo p(c.programa, c.args, {{"XDG_CONFIG_HOME", pasta.caminho()}}, saida);
    EXPECT_EQ(p.esperar(), c.saida);
    EXPECT_NE(lerArquivo(saida).find(c.texto), std::string::npos) << lerArquivo(saida);
    // A refused line shows how to write a good one.
    if (c.saida == 2) {
      EXPECT_NE(lerArquivo(saida).find("Usage of "), std::string::npos) << lerArquivo(saida);
    }
  }
  // Nothing was started or created on the way to any of those answers.
  EXPECT_TRUE(agentesCom(pasta.caminho()).empty());
  EXPECT_FALSE(std::filesystem::exists(pasta / "TavelQuimora/agente.trava"));
}

// The agent holds this computer's password: it leaves no core file and no other process of its
// user may read its memory. Seen from outside as the kernel shows it: the files under /proc/<pid>
// of a process that cannot be dumped belong to root, not to the process's user.
TEST(Protecao, AgenteNaoPodeSerDespejado) {
  if (::geteuid() != 0) GTEST_SKIP() << "the agent must run as another user, which only root can do";
  PastaTemp pasta;
  const std::string config = pasta / "config";
  std::filesystem::create_directories(config);
  constexpr uid_t ninguem = 65534;
  ASSERT_EQ(::chown(pasta.caminho().c_str(), ninguem, ninguem), 0);
  ASSERT_EQ(::chown(config.c_str(), ninguem, ninguem), 0);
  // The server named refuses connections: the agent stays, trying again.
  Processo agente(
      "/usr/bin/setpriv",
      {"--reuid=65534", "--regid=65534", "--clear-groups", "--", BINARIO_AGENTE, "-servidor", "127.0.0.1:1"},
      {{"XDG_CONFIG_HOME", config}, {"HOME", pasta.caminho()}}, pasta / "log");
  const std::string proc = "/proc/" + std::to_string(agente.pid());
  const std::string ambiente = proc + "/environ";
  struct stat st {};
  ASSERT_TRUE(esperarAte([&] { return std::filesystem::exists(config + "/TavelQuimora/agente.json"); }))
      << lerArquivo(pasta / "log");
  ASSERT_TRUE(agente.vivo()) << lerArquivo(pasta / "log");
  ASSERT_EQ(::stat(ambiente.c_str(), &st), 0);
  EXPECT_EQ(textoDe(proc + "/comm"), "agente");
  EXPECT_EQ(st.st_uid, 0u) << "dumpable: the agent's own user owns " << ambiente;
}

}  // namespace

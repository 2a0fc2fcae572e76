// Starting programs, the browser opener and the process list, against real programs.
#include "plataforma/sistema.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <sstream>

#include "comum/ambiente.hpp"
#include "comum/esperar.hpp"
#include "plataforma/processos.hpp"

namespace {

using namespace plataforma;

class Sistema : public teste::ComPasta {
 public:
  void SetUp() override {
    teste::ComPasta::SetUp();
    caminhoAntigo = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  }
  void TearDown() override {
    ::setenv("PATH", caminhoAntigo.c_str(), 1);
    teste::ComPasta::TearDown();
  }
  // Puts a stand-in browser opener of this content and mode first in PATH, or, with `sozinho`,
  // alone there.
  void usarAbridor(const std::string& conteudo, mode_t modo = 0755, bool sozinho = false) {
    const std::string bin = raiz + "/bin";
    std::filesystem::create_directories(bin);
    teste::escreverTudo(bin + "/xdg-open", conteudo);
    ::chmod((bin + "/xdg-open").c_str(), modo);
    ::setenv("PATH", (sozinho ? bin : bin + ":" + caminhoAntigo).c_str(), 1);
  }

  std::string caminhoAntigo;
};

// A process's state letter and parent, from /proc/<pid>/stat; nothing once it is gone.
struct EstadoProcesso {
  char estado;
  int pai;
};
std::optional<EstadoProcesso> estadoDe(int pid) {
  const std::string stat = teste::lerTudo("/proc/" + std::to_string(pid) + "/stat");
  // The name in parentheses may hold anything, spaces and parentheses too.
  const auto fecha = stat.rfind(')');
  if (fecha == std::string::npos) return std::nullopt;
  EstadoProcesso e{};
  if (std::sscanf(stat.c_str() + fecha + 1, " %c %d", &e.estado, &e.pai) != 2) return std::nullopt;
  return e;
}

// This process's children that have ended and wait to be reaped.
std::set<int> zumbisNossos() {
  std::set<int> r;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string nome = e.path().filename();
    if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(nome);
    if (auto st = estadoDe(pid); st && st->pai == ::getpid() && st->estado == 'Z') r.insert(pid);
  }
  return r;
}

TEST_F(Sistema, ArgumentosChegamComoEstaoSemShell) {
  auto s = executarPrograma({"printf", "%s|", "a b", "$(echo x)", ";", "*", ""});
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_EQ(s->status, 0);
  EXPECT_EQ(s->texto, "a b|$(echo x)|;|*||");
}

TEST_F(Sistema, AmbienteExtraSobrepoe) {
  ::setenv("TQ_ANTIGA", "fica", 1);
  auto s = executarPrograma({"env"}, {"TQ_NOVA=1", "HOME=/outra casa"});
  ASSERT_TRUE(s) << s.error().texto;
  const std::string linhas = "\n" + s->texto;
  EXPECT_NE(linhas.find("\nTQ_NOVA=1\n"), std::string::npos);
  EXPECT_NE(linhas.find("\nHOME=/outra casa\n"), std::string::npos);
  EXPECT_NE(linhas.find("\nTQ_ANTIGA=fica\n"), std::string::npos);
  EXPECT_EQ(linhas.find("\nHOME=" + raiz), std::string::npos);
}

TEST_F(Sistema, StatusESaidaDeErro) {
  struct {
    std::vector<std::string> argv;
    int status;
    bool temTexto;
  } casos[] = {
      {{"true"}, 0, false},
      {{"false"}, 1, false},
      {{"sh", "-c", "echo no erro >&2; exit 7"}, 7, true},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argv.back());
    auto s = executarPrograma(c.argv);
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_EQ(s->status, c.status);
    EXPECT_EQ(!s->texto.empty(), c.temTexto);

    auto p = iniciarPrograma(c.argv);
    ASSERT_TRUE(p);
    auto st = p->esperar();
    ASSERT_TRUE(st);
    EXPECT_EQ(*st, c.status);
  }
}

TEST_F(Sistema, ProgramaQueNaoExiste) {
  EXPECT_FALSE(executarPrograma({"programa-que-nao-existe-tq"}));
  EXPECT_FALSE(iniciarPrograma({"/nao/existe/programa"}));
  EXPECT_FALSE(iniciarPrograma({}));
}

// The URL reaches the opener as one argument, with nothing in it interpreted.
TEST_F(Sistema, AbrirPaginaPassaAURLInteira) {
  const std::string fifo = raiz + "/recebido";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  usarAbridor("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + fifo + "'\n");

  const std::string url = "https://exemplo.com/ajuda?a=1&b=$(touch " + raiz + "/pwn) 'x'";
  auto r = abrirPagina(url);
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ(teste::lerTudo(fifo), "1\n" + url + "\n");  // blocks until the opener writes
  EXPECT_FALSE(std::filesystem::exists(raiz + "/pwn"));
}

// An opener that has ended is reaped without a further page being opened: none stays a zombie
// child of the panel's process, whatever its parent became.
TEST_F(Sistema, AbrirPaginaNaoDeixaZumbi) {
  const std::string pids = raiz + "/pids";
  usarAbridor("#!/bin/sh\necho $$ >> '" + pids + "'\n");
  const auto antes = zumbisNossos();
  constexpr int vezes = 3;
  for (int i = 0; i < vezes; ++i) {
    auto r = abrirPagina("https://exemplo.com/" + std::to_string(i));
    ASSERT_TRUE(r) << r.error().texto;
  }
  std::vector<int> abridores;
  ASSERT_TRUE(testes::esperarAte([&] {
    std::istringstream linhas(teste::lerTudo(pids));
    abridores.assign(std::istream_iterator<int>(linhas), std::istream_iterator<int>());
    return abridores.size() == vezes;
  })) << "os abridores não rodaram";
  for (int pid : abridores) {
    std::optional<EstadoProcesso> st;
    // Ended (gone, or a zombie of whoever took it over) and not ours to reap.
    EXPECT_TRUE(testes::esperarAte([&] {
      st = estadoDe(pid);
      return !st || (st->estado == 'Z' && st->pai != ::getpid());
    })) << "abridor "
        << pid << ": estado " << (st ? st->estado : '-') << ", pai " << (st ? st->pai : 0) << " (este processo é "
        << ::getpid() << ")";
  }
  EXPECT_EQ(zumbisNossos(), antes);
}

// An opener that cannot be started is an error, and leaves no child behind either.
TEST_F(Sistema, AbrirPaginaSemAbridorFalha) {
  struct {
    const char* nome;
    std::optional<std::string> conteudo;
    mode_t modo;
  } casos[] = {
      {"nenhum", std::nullopt, 0},
      {"semPermissaoDeExecutar", "#!/bin/sh\nexit 0\n", 0644},
      {"naoEUmPrograma",
       "\x7f"
       "ELF quebrado",
       0755},
  };
  const auto antes = zumbisNossos();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove_all(raiz + "/bin");
    if (c.conteudo) {
      usarAbridor(*c.conteudo, c.modo, true);
    } else {
      std::filesystem::create_directories(raiz + "/bin");
      ::setenv("PATH", (raiz + "/bin").c_str(), 1);
    }
    auto r = abrirPagina("https://exemplo.com/");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().texto.find("xdg-open"), std::string::npos) << r.error().texto;
  }
  // None new; one left by something earlier may have been reaped meanwhile.
  EXPECT_TRUE(testes::esperarAte([&] {
    const auto agora = zumbisNossos();
    return std::includes(antes.begin(), antes.end(), agora.begin(), agora.end());
  }));
}

TEST_F(Sistema, ExecutavelENomeDoComputador) {
  auto c = caminhoExecutavel();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->ends_with("/testes_plataforma")) << *c;
  EXPECT_TRUE(std::filesystem::exists(*c));
  EXPECT_FALSE(nomeComputador().empty());
}

TEST(Processos, PeloNomeSemCaixa) {
  // Our own name is longer than the 15 bytes the kernel keeps in comm, so a match on the whole
  // name shows the executable's link is read; comm still matches its truncated form.
  struct {
    std::string nome;
    bool rodando;
  } casos[] = {
      {"testes_plataforma", true},
      {"TESTES_Plataforma", true},
      {"testes_platafor", true},
      {"testes_plat", false},
      {"testes_plataforma_nao", false},
      {"", false},
      {"processo-que-nao-existe-tq", false},
  };
  for (const auto& c : casos) EXPECT_EQ(processoRodando(c.nome), c.rodando) << c.nome;
}

// A process of this name, run by the user `uid` (none: this one's), that sleeps until the test
// ends it; it carries the name in comm only, its executable being this test program.
class ProcessoNomeado {
 public:
  ProcessoNomeado(const std::string& nome, std::optional<uid_t> uid) {
    int cano[2];
    if (::pipe(cano) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(cano[0]);
      char pronto = 'p';
      if (::prctl(PR_SET_NAME, nome.c_str()) != 0) pronto = 'n';
      if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0)) pronto = 'u';
      [[maybe_unused]] auto n = ::write(cano[1], &pronto, 1);
      if (pronto != 'p') ::_exit(1);
      for (;;) ::pause();
    }
    ::close(cano[1]);
    if (pid_ > 0 && ::read(cano[0], &estado_, 1) != 1) estado_ = '?';
    ::close(cano[0]);
  }
  ~ProcessoNomeado() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ProcessoNomeado(const ProcessoNomeado&) = delete;
  ProcessoNomeado& operator=(const ProcessoNomeado&) = delete;

  // 'p' when it runs under that name and user; otherwise what failed.
  char estado() const { return pid_ > 0 ? estado_ : 'f'; }

 private:
  pid_t pid_ = -1;
  char estado_ = '?';
};

// The agent of another user on the same computer does not turn this user's access on.
TEST(Processos, SoOsDesteUsuario) {
  const std::string nome = "agente" + std::to_string(::getpid());  // not an agent another test runs
  ASSERT_FALSE(processoRodando(nome));
  struct {
    const char* quem;
    std::optional<uid_t> uid;
    bool rodando;
  } casos[] = {
      {"deste usuario", std::nullopt, true},
      {"de outro usuario", 65534, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quem);
    if (c.uid && ::geteuid() != 0) GTEST_SKIP() << "precisa de root para rodar um processo como outro usuário";
    ProcessoNomeado p(nome, c.uid);
    ASSERT_EQ(p.estado(), 'p') << "n: sem o nome; u: sem trocar de usuário; f: sem fork";
    EXPECT_EQ(processoRodando(nome), c.rodando);
  }
}

}  // namespace

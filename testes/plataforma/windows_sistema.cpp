// Starting programs on Windows: the command line the argument vector becomes, the environment
// block, and real children (this test program started again, filho.hpp).
#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include "filho.hpp"
#include "lido_pelo_sistema.hpp"
#include "pasta_do_teste.hpp"
#include "plataforma/processos.hpp"
#include "plataforma/sistema.hpp"
#include "plataforma/windows/ambiente.hpp"
#include "plataforma/windows/linha_de_comando.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace {

using namespace plataforma;
using namespace teste_plataforma;
using plataforma::windows::largo;

TEST(LinhaDeComando, CitacaoLidaDeVoltaPeloSistema) {
  struct {
    std::wstring argumento, citado;
  } casos[] = {
      {L"simples", L"simples"},
      {L"", L"\"\""},
      {L"com espaço", L"\"com espaço\""},
      {L"com\ttab", L"\"com\ttab\""},
      {L"a\"b", L"\"a\\\"b\""},
      {L"\"", L"\"\\\"\""},
      {L"a\\b", L"a\\b"},
      {L"fim\\", L"fim\\"},
      {L"C:\\Program Files\\", L"\"C:\\Program Files\\\\\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"a\\\\\"b c", L"\"a\\\\\\\\\\\"b c\""},
      {L"\\\\servidor\\pasta", L"\\\\servidor\\pasta"},
      {L"%PATH% & | < > ^", L"\"%PATH% & | < > ^\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(plataforma::windows::estreito(c.argumento));
    const std::wstring citado = windows::citarArgumento(c.argumento);
    EXPECT_EQ(citado, c.citado);
    EXPECT_EQ(lidoPeloSistema(L"programa " + citado), (std::vector<std::wstring>{L"programa", c.argumento}));
  }
}

TEST(LinhaDeComando, OProgramaTemRegrasProprias) {
  auto linha = windows::linhaDeComando({"C:\\Program Files\\x\\y.exe", "a b", ""});
  ASSERT_TRUE(linha) << linha.error().texto;
  EXPECT_EQ(*linha, L"\"C:\\Program Files\\x\\y.exe\" \"a b\" \"\"");
  EXPECT_EQ(lidoPeloSistema(*linha), (std::vector<std::wstring>{L"C:\\Program Files\\x\\y.exe", L"a b", L""}));
  EXPECT_EQ(windows::linhaDeComando({"C:\\x\\y.exe"}).value_or(L"?"), L"C:\\x\\y.exe");
  EXPECT_FALSE(windows::linhaDeComando({}));
  EXPECT_FALSE(windows::linhaDeComando({"pro\"grama"}));
  EXPECT_FALSE(windows::linhaDeComando({"programa", std::string("a\0b", 3)}));
}

std::vector<std::wstring> entradas(const std::wstring& bloco) {
  std::vector<std::wstring> r;
  for (const wchar_t* e = bloco.c_str(); *e; e += std::wstring_view(e).size() + 1) r.emplace_back(e);
  return r;
}

TEST(Ambiente, BlocoOrdenadoComSubstituicaoSemCaixa) {
  struct {
    const char* nome;
    std::vector<std::wstring> atuais;
    std::vector<std::string> extra;
    std::vector<std::wstring> esperado;
  } casos[] = {
      {"vazio", {}, {}, {}},
      {"soOrdena", {L"b=1", L"A=2", L"=C:=C:\\pasta", L"a_=3"}, {}, {L"=C:=C:\\pasta", L"A=2", L"a_=3", L"b=1"}},
      {"substituiSemCaixa", {L"Path=C:\\a", L"TEMP=x"}, {"PATH=C:\\b"}, {L"PATH=C:\\b", L"TEMP=x"}},
      {"acrescenta", {L"TEMP=x"}, {"TQ_NOVA=ação"}, {L"TEMP=x", L"TQ_NOVA=ação"}},
      {"valorComIgual", {L"X=a=b"}, {"x=c=d"}, {L"x=c=d"}},
      {"extraRepetidaFicaAUltima", {}, {"TQ=1", "tq=2"}, {L"tq=2"}},
      {"nomeParecidoNaoSubstitui", {L"TQ_A=1"}, {"TQ=2"}, {L"TQ=2", L"TQ_A=1"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::wstring bloco = windows::montarBloco(c.atuais, c.extra);
    // Ended by an empty entry: two zeros at the end, even with no entry at all.
    ASSERT_GE(bloco.size(), 2u);
    EXPECT_EQ(bloco.substr(bloco.size() - 2), std::wstring(2, L'\0'));
    EXPECT_EQ(entradas(bloco), c.esperado);
  }
}

class Sistema : public PastaDoTeste {};

TEST_F(Sistema, ArgumentosChegamComoEstao) {
  const std::vector<std::string> args = {
      "a b", "",      "$(echo x)",           ";",      "*",      "%PATH%",     "a\"b",
      "\"",  "fim\\", "C:\\Program Files\\", "a\\\"b", "ação ✓", "& echo pwn",
  };
  auto s = executarPrograma(comandoFilho("ecoar", args));
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_EQ(s->status, 0);
  std::string esperado;
  for (const auto& a : args) esperado += a + "\n";
  EXPECT_EQ(s->texto, esperado);
}

TEST_F(Sistema, AmbienteExtraSobrepoe) {
  definirVariavel("TQ_ANTIGA", "fica");
  definirVariavel("TQ_TROCADA", "velha");
  auto s = executarPrograma(comandoFilho("ambiente"), {"TQ_NOVA=1", "tq_trocada=nova casa"});
  ASSERT_TRUE(s) << s.error().texto;
  const std::string linhas = "\n" + s->texto;
  EXPECT_NE(linhas.find("\nTQ_NOVA=1\n"), std::string::npos) << s->texto;
  EXPECT_NE(linhas.find("\ntq_trocada=nova casa\n"), std::string::npos);
  EXPECT_NE(linhas.find("\nTQ_ANTIGA=fica\n"), std::string::npos);
  EXPECT_EQ(linhas.find("\nTQ_TROCADA="), std::string::npos);
  definirVariavel("TQ_ANTIGA", nullptr);
  definirVariavel("TQ_TROCADA", nullptr);
}

TEST_F(Sistema, StatusESaidaDeErro) {
  struct {
    std::string codigo, texto;
    int status;
  } casos[] = {
      {"0", "", 0},
      {"1", "", 1},
      {"7", "no erro", 7},
      {"259", "", 259},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    auto s = executarPrograma(comandoFilho("sair", {c.codigo, c.texto}));
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_EQ(s->status, c.status);
    EXPECT_EQ(s->texto, c.texto);

    auto p = iniciarPrograma(comandoFilho("sair", {c.codigo, ""}));
    ASSERT_TRUE(p) << p.error().texto;
    EXPECT_GT(p->pid(), 0);
    auto st = p->esperar();
    ASSERT_TRUE(st) << st.error().texto;
    EXPECT_EQ(*st, c.status);
    EXPECT_FALSE(p->esperar()) << "waited for once";
  }
}

TEST_F(Sistema, ProgramaMovidoLevaOProcesso) {
  auto p = iniciarPrograma(comandoFilho("sair", {"3", ""}));
  ASSERT_TRUE(p) << p.error().texto;
  const int pid = p->pid();
  Programa outro = std::move(*p);
  EXPECT_EQ(outro.pid(), pid);
  EXPECT_EQ(p->pid(), -1);
  EXPECT_FALSE(p->esperar());
  Programa terceiro;
  terceiro = std::move(outro);
  EXPECT_EQ(terceiro.esperar().value_or(-1), 3);
}

// A bare name is looked up in PATH, with ".exe" added, and never in the current folder.
TEST_F(Sistema, ProcuraNoPathNuncaNaPastaAtual) {
  const auto exe = caminho(*caminhoExecutavel());
  const std::string pastaExe = utf8(exe.parent_path());
  const std::string pathAntigo = windows::variavel(L"PATH");
  const auto atual = std::filesystem::current_path();
  struct {
    const char* nome;
    std::string path;
    bool pastaAtualEADoExe;
    bool acha;
  } casos[] = {
      {"noPath", pastaExe + ";" + pathAntigo, false, true},
      {"soNaPastaAtual", pathAntigo, true, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    definirVariavel("PATH", c.path.c_str());
    std::filesystem::current_path(c.pastaAtualEADoExe ? exe.parent_path() : caminho(raiz));
    auto s = executarPrograma({"testes_plataforma", "--tq-filho", "ecoar", "achado"});
    std::filesystem::current_path(atual);
    definirVariavel("PATH", pathAntigo.c_str());
    EXPECT_EQ(s.has_value(), c.acha) << (s ? s->texto : s.error().texto);
    if (s) {
      EXPECT_EQ(s->texto, "achado\n");
    }
  }
}

TEST_F(Sistema, ProgramaQueNaoExiste) {
  auto s = executarPrograma({"programa-que-nao-existe-tq"});
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().texto.find("programa-que-nao-existe-tq"), std::string::npos) << s.error().texto;
  EXPECT_FALSE(iniciarPrograma({"C:\\nao\\existe\\programa.exe"}));
  EXPECT_FALSE(iniciarPrograma({}));
}

TEST(SistemaWindows, ExecutavelENomeDoComputador) {
  auto c = caminhoExecutavel();
  ASSERT_TRUE(c) << c.error().texto;
  EXPECT_TRUE(c->ends_with("\\testes_plataforma.exe")) << *c;
  EXPECT_TRUE(std::filesystem::exists(caminho(*c)));
  EXPECT_FALSE(nomeComputador().empty());
}

TEST(ProcessosWindows, PeloNomeSemCaixa) {
  struct {
    std::string nome;
    bool rodando;
  } casos[] = {
      {"testes_plataforma.exe", true},
      {"TESTES_Plataforma.EXE", true},
      {"testes_plataforma", false},
      {"testes_plataforma.exe.nao", false},
      {"", false},
      {"processo-que-nao-existe-tq.exe", false},
  };
  for (const auto& c : casos) EXPECT_EQ(processoRodando(c.nome), c.rodando) << c.nome;
}

}  // namespace
#endif

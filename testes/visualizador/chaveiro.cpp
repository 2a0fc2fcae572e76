// The sealed store's master key in the session's Secret Service, and the file that keeps it when
// there is none. The tests that need a keyring run only under chaveiro.sh, which gives them a
// private session bus (with gnome-keyring unlocked by a test password, or with no Secret Service on
// it) and names it in CHAVEIRO_TESTE_BARRAMENTO; anywhere else they are skipped, so that no test
// ever reaches the keyring of whoever runs them.
#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "base/descritor.hpp"
#include "base/hex.hpp"
#include "comum/ambiente.hpp"
#include "plataforma/linux/chaveiro.hpp"
#include "plataforma/selado.hpp"

namespace {

using plataforma::abrir;
using plataforma::proteger;
using relogio = std::chrono::steady_clock;

// The item as any Secret Service client finds it (secret-tool lookup nome chave-mestra).
const SecretSchema esquema = {
    "org.tavelquimora.Selado",
    SECRET_SCHEMA_NONE,
    {{"nome", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

std::string textoDoErro(GError* e) {
  std::string t = e ? e->message : "";
  if (e) g_error_free(e);
  return t;
}

// The text kept for the master key; empty when there is none.
std::string noChaveiro() {
  GError* e = nullptr;
  gchar* s = secret_password_lookup_sync(&esquema, nullptr, &e, "nome", "chave-mestra", nullptr);
  EXPECT_EQ(e, nullptr) << textoDoErro(e);
  std::string t = s ? s : "";
  secret_password_free(s);
  return t;
}

void guardarNoChaveiro(const std::string& texto) {
  GError* e = nullptr;
  EXPECT_TRUE(secret_password_store_sync(&esquema, SECRET_COLLECTION_DEFAULT, "teste", texto.c_str(), nullptr, &e,
                                         "nome", "chave-mestra", nullptr))
      << textoDoErro(e);
}

void apagarDoChaveiro() {
  GError* e = nullptr;
  secret_password_clear_sync(&esquema, nullptr, &e, "nome", "chave-mestra", nullptr);
  EXPECT_EQ(e, nullptr) << textoDoErro(e);
}

// The items kept for the master key, with their labels.
std::vector<std::string> rotulosNoChaveiro() {
  GError* e = nullptr;
  GHashTable* atributos = secret_attributes_build(&esquema, "nome", "chave-mestra", nullptr);
  GList* itens = secret_service_search_sync(nullptr, &esquema, atributos, SECRET_SEARCH_ALL, nullptr, &e);
  g_hash_table_unref(atributos);
  EXPECT_EQ(e, nullptr) << textoDoErro(e);
  std::vector<std::string> rotulos;
  for (GList* i = itens; i; i = i->next) {
    gchar* r = secret_item_get_label(SECRET_ITEM(i->data));
    rotulos.push_back(r ? r : "");
    g_free(r);
  }
  g_list_free_full(itens, g_object_unref);
  // The items' proxies let go of their signal subscriptions through this thread's default
  // context, which nothing else runs here.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return rotulos;
}

const char* barramentoDeTeste() { return std::getenv("CHAVEIRO_TESTE_BARRAMENTO"); }
bool servicoDeTeste() {
  const char* s = std::getenv("CHAVEIRO_TESTE_SERVICO");
  return s && std::string(s) == "sim";
}

class Chaveiro : public teste::ComPasta {
 public:
  void SetUp() override {
    teste::ComPasta::SetUp();
    if (!barramentoDeTeste() || !servicoDeTeste())
      GTEST_SKIP() << "só sob chaveiro.sh, num barramento de sessão de teste com o gnome-keyring";
    comBarramento();
    apagarDoChaveiro();
  }

 protected:
  std::string chaveMestra() const { return raiz + "/dados/TavelQuimora/chave-mestra"; }
  void comBarramento() { ::setenv("DBUS_SESSION_BUS_ADDRESS", barramentoDeTeste(), 1); }
  void semBarramento() { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
};

TEST_F(Chaveiro, IdaEVoltaComAChaveNoServicoENaoEmArquivo) {
  auto s = proteger(base::visao("segredo"), base::visao(teste::entropia));
  ASSERT_TRUE(s) << s.error().texto;
  auto a = abrir(*s, base::visao(teste::entropia));
  ASSERT_TRUE(a) << a.error().texto;
  EXPECT_EQ(base::texto(*a), "segredo");
  EXPECT_FALSE(std::filesystem::exists(chaveMestra()));

  const std::string chave = noChaveiro();
  auto bytes = base::deHex(chave);
  ASSERT_TRUE(bytes) << chave.size();
  EXPECT_EQ(bytes->size(), 32u);
  EXPECT_EQ(rotulosNoChaveiro(), std::vector<std::string>{"Tavel Quimora: chave do login salvo"});
  // Later calls use the key there rather than make another.
  EXPECT_TRUE(proteger(base::visao("x"), base::visao(teste::entropia)));
  EXPECT_EQ(noChaveiro(), chave);
  // What sealed it is the key in the service: another one there, and it no longer opens.
  guardarNoChaveiro(std::string(64, '7'));
  EXPECT_FALSE(abrir(*s, base::visao(teste::entropia)));
}

// What the first seal under a Secret Service finds, and which key the service ends up with.
TEST_F(Chaveiro, PrimeiraChamadaComOServico) {
  enum class Arquivo { nenhum, valido, danificado };
  enum class Fica { nova, doArquivo, doServico };
  const std::string noServico = std::string(32, 'a') + std::string(32, '5');
  struct {
    const char* nome;
    Arquivo arquivo;
    const char* servico;  // null: nothing kept there
    Fica fica;
  } casos[] = {
      {"nada", Arquivo::nenhum, nullptr, Fica::nova},
      {"arquivo de quando não havia serviço", Arquivo::valido, nullptr, Fica::doArquivo},
      {"arquivo danificado", Arquivo::danificado, nullptr, Fica::nova},
      {"danificada no serviço", Arquivo::nenhum, "curta", Fica::nova},
      {"danificada no serviço e arquivo", Arquivo::valido, "zz", Fica::doArquivo},
      {"no serviço e em arquivo", Arquivo::valido, noServico.c_str(), Fica::doServico},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    apagarDoChaveiro();
    std::filesystem::remove_all(raiz + "/dados");
    std::optional<base::Bytes> seladoAntes;
    std::string doArquivo;
    if (c.arquivo == Arquivo::valido) {
      semBarramento();
      auto s = proteger(base::visao("de antes"), base::visao(teste::entropia));
      ASSERT_TRUE(s) << s.error().texto;
      seladoAntes = *s;
      doArquivo = base::hex(base::visao(teste::lerTudo(chaveMestra())));
      ASSERT_EQ(doArquivo.size(), 64u);
      comBarramento();
    } else if (c.arquivo == Arquivo::danificado) {
      teste::escreverTudo(chaveMestra(), "curta");
    }
    if (c.servico) guardarNoChaveiro(c.servico);

    auto s = proteger(base::visao("x"), base::visao(teste::entropia));
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_TRUE(abrir(*s, base::visao(teste::entropia)));

    const std::string chave = noChaveiro();
    EXPECT_TRUE(base::deHex(chave) && chave.size() == 64) << chave;
    switch (c.fica) {
      case Fica::nova:
        EXPECT_NE(chave, c.servico ? c.servico : "");
        break;
      case Fica::doArquivo:
        EXPECT_EQ(chave, doArquivo);
        break;
      case Fica::doServico:
        EXPECT_EQ(chave, c.servico);
        break;
    }
    // The file goes once its key is in the service; a different key there leaves it alone.
    EXPECT_EQ(std::filesystem::exists(chaveMestra()), c.fica == Fica::doServico);
    if (seladoAntes) {
      EXPECT_EQ(abrir(*seladoAntes, base::visao(teste::entropia)).has_value(), c.fica == Fica::doArquivo);
    }
    if (c.arquivo == Arquivo::danificado) {
      EXPECT_EQ(teste::lerTudo(chaveMestra() + ".danificado"), "curta");
    }
    EXPECT_EQ(rotulosNoChaveiro().size(), 1u);
  }
}

// Several threads sealing before any key exists: one key is made and kept, and every seal opens.
TEST_F(Chaveiro, PrimeiraChaveCriadaUmaVezSo) {
  teste::selarDeVariasThreads(teste::entropia);
  EXPECT_EQ(rotulosNoChaveiro().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(chaveMestra()));
}

// The race above, made certain: another process is creating the key (it holds the lock) when this
// one finds none. This one waits, and then takes the key the other one stored instead of storing
// its own over it.
TEST_F(Chaveiro, QuemCriaComATravaDaAChaveAosOutros) {
  const std::string pasta = raiz + "/dados/TavelQuimora";
  std::filesystem::create_directories(pasta);
  std::filesystem::permissions(raiz + "/dados", std::filesystem::perms::owner_all);
  std::filesystem::permissions(pasta, std::filesystem::perms::owner_all);
  base::Descritor trava(::open((pasta + "/chave-mestra.trava").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(trava.valido());
  ASSERT_EQ(::flock(trava.get(), LOCK_EX), 0);

  base::Resultado<base::Bytes> selado = base::falha("não terminou");
  std::jthread t([&] { selado = proteger(base::visao("x"), base::visao(teste::entropia)); });
  // Time for it to find nothing in the service and reach the lock; were it slower, it would find
  // the other key at once, and the test would pass without showing the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string doOutro = std::string(32, 'c') + std::string(32, '3');
  guardarNoChaveiro(doOutro);
  trava.fechar();
  t.join();

  ASSERT_TRUE(selado) << selado.error().texto;
  EXPECT_EQ(noChaveiro(), doOutro);
  EXPECT_TRUE(abrir(*selado, base::visao(teste::entropia)));
}

// A keyring locked again, with nobody to answer the unlock prompt (this bus has no prompter): the
// file keeps the key. Run on its own, last: nothing unlocks the keyring again.
class ChaveiroTrancado : public Chaveiro {};

TEST_F(ChaveiroTrancado, UsaOArquivo) {
  auto antes = proteger(base::visao("x"), base::visao(teste::entropia));
  ASSERT_TRUE(antes) << antes.error().texto;
  ASSERT_FALSE(noChaveiro().empty());

  GError* e = nullptr;
  std::unique_ptr<SecretService, decltype(&g_object_unref)> servico(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &e), &g_object_unref);
  ASSERT_TRUE(servico) << textoDoErro(e);
  std::unique_ptr<SecretCollection, decltype(&g_object_unref)> colecao(
      secret_collection_for_alias_sync(servico.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &e),
      &g_object_unref);
  ASSERT_TRUE(colecao) << textoDoErro(e);
  GList lista{colecao.get(), nullptr, nullptr};
  ASSERT_EQ(secret_service_lock_sync(servico.get(), &lista, nullptr, nullptr, &e), 1) << textoDoErro(e);

  const auto inicio = relogio::now();
  auto s = proteger(base::visao("x"), base::visao(teste::entropia));
  const auto tempo = relogio::now() - inicio;
  std::cout << "chaveiro trancado: " << std::chrono::duration_cast<std::chrono::milliseconds>(tempo).count() << " ms\n";
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_TRUE(abrir(*s, base::visao(teste::entropia)));
  EXPECT_EQ(teste::lerTudo(chaveMestra()).size(), 32u);
  // Sealed under the key the locked keyring holds: not open until it is unlocked.
  EXPECT_FALSE(abrir(*antes, base::visao(teste::entropia)));
}

// Without a Secret Service the file keeps the key, and finding that out takes no long wait: only
// a bus that does not answer costs the service's deadline.
class SemChaveiro : public teste::ComPasta {
 protected:
  std::string chaveMestra() const { return raiz + "/dados/TavelQuimora/chave-mestra"; }

  void selaComArquivo(const char* nome, std::chrono::seconds limite) {
    SCOPED_TRACE(nome);
    std::filesystem::remove_all(raiz + "/dados");
    const auto inicio = relogio::now();
    auto s = proteger(base::visao("x"), base::visao(teste::entropia));
    const auto tempo = relogio::now() - inicio;
    std::cout << nome << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(tempo).count() << " ms\n";
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_TRUE(abrir(*s, base::visao(teste::entropia)));
    EXPECT_EQ(teste::lerTudo(chaveMestra()).size(), 32u);
    // A call that never returns is the fault; the limit only tells it from a slow one.
    EXPECT_LT(tempo, limite);
  }
};

// A unix socket at `caminho`; `escutar` false leaves a dead one behind, as a bus that went away does.
base::Descritor socketEm(const std::string& caminho, bool escutar) {
  base::Descritor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un end{};
  end.sun_family = AF_UNIX;
  caminho.copy(end.sun_path, sizeof end.sun_path - 1);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&end), sizeof end), 0) << caminho;
  if (escutar) {
    EXPECT_EQ(::listen(fd.get(), 4), 0);
  } else {
    fd.fechar();
  }
  return fd;
}

TEST_F(SemChaveiro, ArquivoGuardaAChave) {
  std::filesystem::create_directories(raiz + "/run");
  auto morto = socketEm(raiz + "/run/bus", false);
  auto mudo = socketEm(raiz + "/mudo", true);
  struct {
    const char* nome;
    const char* variavel;  // null: none set
    std::string valor;
    std::chrono::seconds limite;
  } casos[] = {
      {"sem barramento", nullptr, "", std::chrono::seconds(2)},
      {"socket abandonado em XDG_RUNTIME_DIR", "XDG_RUNTIME_DIR", raiz + "/run", std::chrono::seconds(2)},
      // Connects, and then nobody ever answers: only the deadline ends the call. Last, since the
      // process asks no bus again after that.
      {"barramento que não responde", "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + raiz + "/mudo",
       std::chrono::seconds(15)},
  };
  for (const auto& c : casos) {
    if (c.variavel) ::setenv(c.variavel, c.valor.c_str(), 1);
    selaComArquivo(c.nome, c.limite);
    if (c.variavel) ::unsetenv(c.variavel);
  }
}

TEST_F(SemChaveiro, BarramentoSemOServico) {
  if (!barramentoDeTeste() || servicoDeTeste())
    GTEST_SKIP() << "só sob chaveiro.sh, num barramento de sessão de teste sem Secret Service";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", barramentoDeTeste(), 1);
  // The bus itself answered: the service is what is missing.
  auto r = plataforma::chaveiro::buscar("chave-mestra");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().texto.find("org.freedesktop.secrets"), std::string::npos) << r.error().texto;
  selaComArquivo("barramento sem o serviço", std::chrono::seconds(2));
}

}  // namespace

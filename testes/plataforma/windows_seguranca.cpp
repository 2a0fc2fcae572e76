// What Windows keeps for the viewer's secrets: DPAPI's sealed store, the machine GUID in the
// registry, the process's protection and a password variable taken out of the environment.
#ifdef _WIN32
#include <windows.h>

#include <regex>

#include "filho.hpp"
#include "pasta_do_teste.hpp"
#include "plataforma/maquina.hpp"
#include "plataforma/protecao.hpp"
#include "plataforma/selado.hpp"

namespace {

using namespace plataforma;
using namespace teste_plataforma;

constexpr std::string_view entropia = "entropia de 25 caracteres";

TEST(SeladoWindows, IdaEVolta) {
  // No empty input: Wine refuses it ("Invalid data."), and the viewer never seals one (an empty
  // token is saved as the empty text).
  const std::string casos[] = {"x", std::string("\0\x01\xff binário", 11), std::string(100000, 'k')};
  for (const auto& dados : casos) {
    SCOPED_TRACE(dados.size());
    auto selado = proteger(base::visao(dados), base::visao(entropia));
    ASSERT_TRUE(selado) << selado.error().texto;
    EXPECT_EQ(std::search(selado->begin(), selado->end(), dados.begin(), dados.end()) == selado->end(),
              dados.size() > 1)
        << "sealed, not copied";
    auto aberto = abrir(*selado, base::visao(entropia));
    ASSERT_TRUE(aberto) << aberto.error().texto;
    EXPECT_EQ(base::texto(*aberto), dados);
  }
}

TEST(SeladoWindows, OQueNaoAbre) {
  auto selado = proteger(base::visao("a chave da conta"), base::visao(entropia));
  ASSERT_TRUE(selado) << selado.error().texto;
  base::Bytes alterado = *selado;
  alterado[alterado.size() / 2] ^= 0x01;
  base::Bytes cortado(selado->begin(), selado->begin() + static_cast<std::ptrdiff_t>(selado->size() / 2));
  struct {
    const char* nome;
    base::Bytes selado;
    std::string entropia;
  } casos[] = {
      {"outraEntropia", *selado, "entropia de 25 caracterez"},
      {"semEntropia", *selado, ""},
      {"alterado", alterado, std::string(entropia)},
      {"cortado", cortado, std::string(entropia)},
      {"vazio", {}, std::string(entropia)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = abrir(c.selado, base::visao(c.entropia));
    ASSERT_FALSE(r);
    // The system's own words, not an empty text.
    EXPECT_FALSE(r.error().texto.empty());
  }
}

TEST(MaquinaWindows, GuidDoRegistroOuDosArquivosDoTeste) {
  ASSERT_TRUE(arquivosMaquina().empty()) << "the registry by default";
  const std::string guid = guidMaquina();
  EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}"))) << guid;
  EXPECT_EQ(guidMaquina(), guid) << "the same value at every read";

  // A test plays another computer through files, as on Linux, and gets the registry back after.
  auto p = std::filesystem::temp_directory_path() / ("tq-guid-" + std::to_string(::GetCurrentProcessId()));
  const std::string vazio = utf8(p) + "-vazio", outro = utf8(p) + "-outro";
  escrever(vazio, " \r\n");
  escrever(outro, std::string("6b29fc40-ca47-1067-b31d-00dd010662da\n\0lixo", 42));
  definirArquivosMaquina({utf8(p) + "-falta", vazio, outro});
  EXPECT_EQ(guidMaquina(), "6b29fc40-ca47-1067-b31d-00dd010662da\n");
  definirArquivosMaquina({});
  EXPECT_EQ(guidMaquina(), guid);
  std::filesystem::remove(caminho(vazio));
  std::filesystem::remove(caminho(outro));
}

TEST(ProtecaoWindows, VariavelSaiDeTodasAsCopias) {
  definirVariavel("TQ_SENHA_TESTE", "s3nh4 secreta");
  ASSERT_NE(::_wgetenv(L"TQ_SENHA_TESTE"), nullptr);
  EXPECT_EQ(tomarVariavel("TQ_SENHA_TESTE").ver(), "s3nh4 secreta");
  EXPECT_EQ(std::getenv("TQ_SENHA_TESTE"), nullptr);
  EXPECT_EQ(::_wgetenv(L"TQ_SENHA_TESTE"), nullptr);
  wchar_t valor[64];
  EXPECT_EQ(::GetEnvironmentVariableW(L"TQ_SENHA_TESTE", valor, 64), 0u);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

// Checked in a child, which ends right after: the test program itself stays as it was.
TEST(ProtecaoWindows, OutrosProcessosNaoLeemAMemoria) {
  auto s = executarPrograma(comandoFilho("proteger"));
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_EQ(s->status, 0) << s->texto
                          << " (1: memory not readable already before; 2: the call failed; 3: still readable after)";
}

}  // namespace
#endif

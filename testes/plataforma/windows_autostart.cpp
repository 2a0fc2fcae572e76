// The agent's Run value: the program and its arguments as the system's parser reads them back.
#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include "../../ferramentas/agente/autostart.hpp"
#include "lido_pelo_sistema.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace {

using teste_plataforma::lidoPeloSistema;

TEST(AutostartWindows, LinhaRunVoltaComoFoiDada) {
  struct Caso {
    std::vector<std::string> args;
    std::wstring linha;
  };
  const Caso casos[] = {
      {{"C:\\Users\\ana\\AppData\\Local\\TavelQuimora\\agente.exe"},
       L"\"C:\\Users\\ana\\AppData\\Local\\TavelQuimora\\agente.exe\""},
      {{"C:\\Users\\Ana Maria\\AppData\\Local\\TavelQuimora\\agente.exe", "-servidor", "srv:7070"},
       L"\"C:\\Users\\Ana Maria\\AppData\\Local\\TavelQuimora\\agente.exe\" -servidor srv:7070"},
      {{"C:\\a b\\agente.exe", "-servidor", "diz \"oi\""}, L"\"C:\\a b\\agente.exe\" -servidor \"diz \\\"oi\\\"\""},
      {{"C:\\x\\agente.exe", "C:\\fim com espaço\\", ""}, L"\"C:\\x\\agente.exe\" \"C:\\fim com espaço\\\\\" \"\""},
      {{"C:\\x\\agente.exe", "a\\\\\"b"}, L"\"C:\\x\\agente.exe\" \"a\\\\\\\\\\\"b\""},
      {{"C:\\Usuários\\José\\agente.exe", "ação"}, L"\"C:\\Usuários\\José\\agente.exe\" ação"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.back());
    auto linha = agente::linhaRun(c.args);
    ASSERT_TRUE(linha) << linha.error().texto;
    EXPECT_EQ(*linha, c.linha);
    std::vector<std::wstring> esperados;
    for (const auto& a : c.args) esperados.push_back(plataforma::windows::largo(a));
    EXPECT_EQ(lidoPeloSistema(*linha), esperados);
  }
}

TEST(AutostartWindows, LinhaRunRecusaOQueNaoSePassa) {
  EXPECT_FALSE(agente::linhaRun({}));
  EXPECT_FALSE(agente::linhaRun({"C:\\a\"b\\agente.exe"}));
  EXPECT_FALSE(agente::linhaRun({"C:\\x\\agente.exe", std::string("a\0b", 3)}));
}

}  // namespace
#endif

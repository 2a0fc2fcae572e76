// Finding the local agent's executable.
#include "plataforma/agente.hpp"

#include "plataforma/pastas.hpp"
#include "visualizador/ambiente.hpp"

namespace {

using namespace plataforma;

class Agente : public teste::ComPasta {};

TEST_F(Agente, OrdemDasPastas) {
  const std::string junto = raiz + "/junto", local = raiz + "/local";
  struct {
    const char* nome;
    bool arquivoJunto, pastaJunto, arquivoLocal;
    std::string esperado;
  } casos[] = {
      {"nenhum", false, false, false, ""},
      {"soNoLocal", false, false, true, local + "/agente"},
      {"juntoVence", true, false, true, junto + "/agente"},
      {"pastaComONomeNaoServe", false, true, true, local + "/agente"},
      {"soPastaComONome", false, true, false, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove_all(junto);
    std::filesystem::remove_all(local);
    std::filesystem::create_directories(junto);
    std::filesystem::create_directories(local);
    if (c.arquivoJunto) teste::escreverTudo(junto + "/agente", "");
    if (c.pastaJunto) std::filesystem::create_directories(junto + "/agente");
    if (c.arquivoLocal) teste::escreverTudo(local + "/agente", "");
    EXPECT_EQ(acharAgente({junto, local}), c.esperado);
  }
}

TEST_F(Agente, PastasPadrao) {
  auto pastas = pastasAgente();
  ASSERT_EQ(pastas.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(pastas[0] + "/testes_plataforma"));
  EXPECT_EQ(pastas[1], raiz + "/dados/TavelQuimora");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(pastasAgente().size(), 1u);
}

}  // namespace

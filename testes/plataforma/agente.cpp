// Finding the local agent's executable.
#include "plataforma/agente.hpp"

#include "pasta_do_teste.hpp"
#include "plataforma/pastas.hpp"

namespace {

using namespace plataforma;
using namespace teste_plataforma;

class Agente : public PastaDoTeste {};

TEST_F(Agente, OrdemDasPastas) {
  const std::string junto = PastaDoTeste::junto(raiz, "junto"), local = PastaDoTeste::junto(raiz, "local");
  const std::string agenteJunto = PastaDoTeste::junto(junto, std::string(nomeAgente));
  const std::string agenteLocal = PastaDoTeste::junto(local, std::string(nomeAgente));
  struct {
    const char* nome;
    bool arquivoJunto, pastaJunto, arquivoLocal;
    std::string esperado;
  } casos[] = {
      {"nenhum", false, false, false, ""},
      {"soNoLocal", false, false, true, agenteLocal},
      {"juntoVence", true, false, true, agenteJunto},
      {"pastaComONomeNaoServe", false, true, true, agenteLocal},
      {"soPastaComONome", false, true, false, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove_all(caminho(junto));
    std::filesystem::remove_all(caminho(local));
    std::filesystem::create_directories(caminho(junto));
    std::filesystem::create_directories(caminho(local));
    if (c.arquivoJunto) escrever(agenteJunto, "");
    if (c.pastaJunto) std::filesystem::create_directories(caminho(agenteJunto));
    if (c.arquivoLocal) escrever(agenteLocal, "");
    EXPECT_EQ(acharAgente({junto, local}), c.esperado);
  }
}

TEST_F(Agente, PastasPadrao) {
#ifdef _WIN32
  const char* programa = "testes_plataforma.exe";
#else
  const char* programa = "testes_plataforma";
#endif
  auto pastas = pastasAgente();
  ASSERT_EQ(pastas.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(caminho(PastaDoTeste::junto(pastas[0], programa)))) << pastas[0];
  EXPECT_EQ(pastas[1], PastaDoTeste::junto(dados, "TavelQuimora"));
  definirVariavel(variavelDados, nullptr);
#ifndef _WIN32
  definirVariavel("HOME", nullptr);
#endif
  EXPECT_EQ(pastasAgente().size(), 1u);
}

}  // namespace

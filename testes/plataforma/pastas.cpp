// The user's folders as the environment names them.
#include "plataforma/pastas.hpp"

#include "pasta_do_teste.hpp"

namespace {

using namespace plataforma;
using namespace teste_plataforma;

class Pastas : public PastaDoTeste {};

TEST_F(Pastas, DoAmbiente) {
  EXPECT_EQ(pastaConfiguracao(), configuracao);
  EXPECT_EQ(pastaDadosLocais(), dados);
  EXPECT_EQ(pastaDoPrograma(), junto(configuracao, "TavelQuimora"));

  definirVariavel(variavelConfiguracao, nullptr);
  definirVariavel(variavelDados, nullptr);
#ifndef _WIN32
  // Without the XDG variables, the folders under the home folder; without that, none.
  EXPECT_EQ(pastaConfiguracao(), junto(raiz, "home") + "/.config");
  EXPECT_EQ(pastaDadosLocais(), junto(raiz, "home") + "/.local/share");
  definirVariavel("HOME", nullptr);
#endif
  EXPECT_EQ(pastaConfiguracao(), "");
  EXPECT_EQ(pastaDadosLocais(), "");
  EXPECT_EQ(pastaDoPrograma(), "");
}

}  // namespace

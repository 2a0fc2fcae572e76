// The fields' text as the panel reads and sets it.
#include "painel_teste.hpp"

namespace {

using namespace visualizador;

class Textos : public testes::PainelTeste {};

TEST_F(Textos, DefinirTextoPoeCRLF) {
  auto& p = iniciar();
  struct Caso {
    std::string entrada, controle;
  };
  const Caso casos[] = {
      {"a\nb", "a\r\nb"},           {"a\r\nb", "a\r\r\nb"},           {"\n\n", "\r\n\r\n"},
      {"sem quebra", "sem quebra"}, {std::string("com\0nul", 7), ""},
  };
  for (const auto& c : casos) {
    p.definirTexto(p.email, c.entrada);
    EXPECT_EQ(janela->at(p.email).texto, c.controle);
  }
}

TEST_F(Textos, LerTextoAte1023Unidades) {
  auto& p = iniciar();
  const std::string mil = std::string(1023, 'a');
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Caso {
    const char* nome;
    std::string controle, lido;
  };
  const Caso casos[] = {
      {"1023 cabem", mil, mil},
      {"1024 perdem o último", mil + "b", mil},
      {"acentos contam um", std::string(1022, 'a') + "çé", std::string(1022, 'a') + "ç"},
      {"par cortado sai inteiro", std::string(1022, 'a') + emoji, std::string(1022, 'a')},
      {"par que cabe", std::string(1021, 'a') + emoji, std::string(1021, 'a') + emoji},
      {"até o NUL", std::string("ab\0cd", 5), "ab"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    janela->at(p.email).texto = c.controle;
    EXPECT_EQ(p.lerTexto(p.email), c.lido);
  }
}

}  // namespace

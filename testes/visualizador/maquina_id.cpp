// The machine identifier: the GUID's spelling does not matter, a missing GUID gives nothing.
#include "visualizador/maquina_id.hpp"
#include "base/hex.hpp"

#include <openssl/evp.h>

#include <regex>

#include "comum/ambiente.hpp"
#include "seguranca/seguranca.hpp"

namespace {

using visualizador::maquinaID;

class MaquinaID : public teste::ComPasta {};

const std::string guid = "6b29fc40-ca47-1067-b31d-00dd010662da";

// Computed here from the definition, not through the code under test.
std::string esperado() {
  std::string entrada = std::string(seguranca::contextoMaquina) + guid;
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(entrada.data(), entrada.size(), d, &n, EVP_sha256(), nullptr);
  return "w" + base::hex({d, 16});
}

TEST_F(MaquinaID, GrafiasDoMesmoGuid) {
  for (std::string escrito :
       {guid, guid + "\n", "  " + guid + " \t\r\n", std::string("6B29FC40-CA47-1067-B31D-00DD010662DA"),
        std::string(" 6B29fc40-CA47-1067-b31d-00DD010662da\n") + '\0' + "lixo"}) {
    SCOPED_TRACE(escrito);
    usarGuid(escrito);
    EXPECT_EQ(maquinaID(), esperado());
  }
  auto id = maquinaID();
  EXPECT_TRUE(std::regex_match(id, std::regex("w[0-9a-f]{32}")));
  EXPECT_EQ(id.find("6b29fc40"), std::string::npos);
}

TEST_F(MaquinaID, OutroGuidOutroID) {
  usarGuid(guid);
  auto a = maquinaID();
  usarGuid("6b29fc40-ca47-1067-b31d-00dd010662db");
  EXPECT_NE(maquinaID(), a);
}

TEST_F(MaquinaID, OrdemDosArquivos) {
  const std::string primeiro = raiz + "/etc-machine-id", segundo = raiz + "/dbus-machine-id";
  struct {
    const char* nome;
    const char* conteudoPrimeiro;  // nullptr: no file
    const char* conteudoSegundo;
    bool vazio;
  } casos[] = {
      {"nenhum", nullptr, nullptr, true},
      {"soOSegundo", nullptr, "6b29fc40-ca47-1067-b31d-00dd010662da", false},
      {"primeiroEmBranco", " \n", "6b29fc40-ca47-1067-b31d-00dd010662da", false},
      {"primeiroVence", "6b29fc40-ca47-1067-b31d-00dd010662da\n", "outro", false},
      {"ambosEmBranco", "", "\n", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove(primeiro);
    std::filesystem::remove(segundo);
    if (c.conteudoPrimeiro) teste::escreverTudo(primeiro, c.conteudoPrimeiro);
    if (c.conteudoSegundo) teste::escreverTudo(segundo, c.conteudoSegundo);
    plataforma::definirArquivosMaquina({primeiro, segundo});
    EXPECT_EQ(maquinaID(), c.vazio ? "" : esperado());
  }
}

TEST_F(MaquinaID, ValorLongoDemaisNaoServe) {
  usarGuid(std::string(300, 'a'));
  EXPECT_EQ(maquinaID(), "");
}

}  // namespace

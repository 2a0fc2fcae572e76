// The sealed store: what opens, what must not, and the master key's first creation.
#include "plataforma/selado.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "comum/ambiente.hpp"

namespace {

using plataforma::abrir;
using plataforma::proteger;

class Selado : public teste::ComPasta {
 protected:
  std::string chaveMestra() const { return raiz + "/dados/TavelQuimora/chave-mestra"; }
};

TEST_F(Selado, IdaEVolta) {
  for (std::string dados : {std::string(), std::string("x"), std::string(100000, '\xA5')}) {
    auto s = proteger(base::visao(dados), base::visao(teste::entropia));
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_EQ(s->size(), 1 + 12 + dados.size() + 16);
    auto a = abrir(*s, base::visao(teste::entropia));
    ASSERT_TRUE(a) << a.error().texto;
    EXPECT_EQ(base::texto(*a), dados);
  }
  EXPECT_EQ(teste::modo(chaveMestra()), 0600u);
  EXPECT_EQ(teste::modo(raiz + "/dados/TavelQuimora"), 0700u);
  EXPECT_EQ(teste::lerTudo(chaveMestra()).size(), 32u);
}

TEST_F(Selado, MesmosDadosSelamDiferente) {
  auto a = proteger(base::visao("segredo"), base::visao(teste::entropia));
  auto b = proteger(base::visao("segredo"), base::visao(teste::entropia));
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(base::texto(*a).find("segredo"), std::string::npos);
}

TEST_F(Selado, AlteradoNaoAbre) {
  auto s = proteger(base::visao("segredo de 21 bytes!!"), base::visao(teste::entropia));
  ASSERT_TRUE(s);
  // One byte changed in each part: version, nonce, ciphertext, tag.
  for (std::size_t pos : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{13}, std::size_t{20},
                          s->size() - 16, s->size() - 1}) {
    auto alterado = *s;
    alterado[pos] ^= 0x01;
    EXPECT_FALSE(abrir(alterado, base::visao(teste::entropia))) << pos;
  }
  for (std::size_t corte : {std::size_t{0}, std::size_t{1}, std::size_t{28}, s->size() - 1}) {
    base::Bytes curto(s->begin(), s->begin() + static_cast<std::ptrdiff_t>(corte));
    EXPECT_FALSE(abrir(curto, base::visao(teste::entropia))) << corte;
  }
  EXPECT_FALSE(abrir(*s, base::visao("outra entropia")));
  EXPECT_FALSE(abrir(*s, base::visao("")));
  EXPECT_TRUE(abrir(*s, base::visao(teste::entropia)));
}

TEST_F(Selado, OutroComputadorOuOutroUsuarioNaoAbre) {
  auto s = proteger(base::visao("segredo"), base::visao(teste::entropia));
  ASSERT_TRUE(s);
  usarGuid("ffffffffffffffffffffffffffffffff\n");
  EXPECT_FALSE(abrir(*s, base::visao(teste::entropia)));
  usarGuid("3d1219c7c4c5404aaa1f6d2a48adfda4\n");
  EXPECT_TRUE(abrir(*s, base::visao(teste::entropia)));
  ::setenv("XDG_DATA_HOME", (raiz + "/outro").c_str(), 1);
  EXPECT_FALSE(abrir(*s, base::visao(teste::entropia)));
}

// A key of the wrong size would fail every seal forever: it is kept aside, never deleted, and a
// new one takes its place.
TEST_F(Selado, ChaveMestraDanificadaFicaDeLadoEUmaNovaECriada) {
  teste::escreverTudo(chaveMestra(), "curta");
  auto s = proteger(base::visao("x"), base::visao(teste::entropia));
  ASSERT_TRUE(s) << s.error().texto;
  EXPECT_EQ(teste::lerTudo(chaveMestra() + ".danificado"), "curta");
  EXPECT_EQ(teste::lerTudo(chaveMestra()).size(), 32u);
  EXPECT_TRUE(abrir(*s, base::visao(teste::entropia)));
  // A second damage does not write over the first one kept.
  teste::escreverTudo(chaveMestra(), std::string(33, 'x'));
  EXPECT_TRUE(proteger(base::visao("x"), base::visao(teste::entropia)));
  EXPECT_EQ(teste::lerTudo(chaveMestra() + ".danificado"), "curta");
  EXPECT_EQ(teste::lerTudo(chaveMestra() + ".danificado.1"), std::string(33, 'x'));
}

// The key's folder opened to others, but the user's own, is closed before the key goes in.
TEST_F(Selado, PastaDaChaveAbertaAOutrosEFechada) {
  const std::string pasta = raiz + "/dados/TavelQuimora";
  std::filesystem::create_directories(pasta);
  for (unsigned modo : {0755u, 0750u, 0701u}) {
    SCOPED_TRACE(modo);
    ::chmod(pasta.c_str(), modo);
    testing::internal::CaptureStderr();
    auto s = proteger(base::visao("x"), base::visao(teste::entropia));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_EQ(teste::modo(pasta), 0700u);
    EXPECT_EQ(teste::modo(chaveMestra()), 0600u);
    EXPECT_NE(log.find(pasta), std::string::npos) << log;
    EXPECT_TRUE(abrir(*s, base::visao(teste::entropia)));
  }
}

// Made by another user, it is not trusted with the key.
TEST_F(Selado, PastaDaChaveDeOutroUsuarioERecusada) {
  if (::geteuid() != 0) GTEST_SKIP() << "precisa de root para dar a pasta a outro usuário";
  const std::string pasta = raiz + "/dados/TavelQuimora";
  std::filesystem::create_directories(pasta);
  ::chmod(pasta.c_str(), 0700);
  ASSERT_EQ(::chown(pasta.c_str(), 65534, 65534), 0);
  auto s = proteger(base::visao("x"), base::visao(teste::entropia));
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().texto.find("pertence a outro usuário"), std::string::npos) << s.error().texto;
  EXPECT_FALSE(std::filesystem::exists(chaveMestra()));
}

TEST_F(Selado, PastaDaChaveQueEUmLinkERecusada) {
  const std::string outra = raiz + "/outra";
  std::filesystem::create_directories(outra);
  ::chmod(outra.c_str(), 0700);
  std::filesystem::create_directories(raiz + "/dados");
  std::filesystem::create_directory_symlink(outra, raiz + "/dados/TavelQuimora");
  EXPECT_FALSE(proteger(base::visao("x"), base::visao(teste::entropia)));
  EXPECT_FALSE(std::filesystem::exists(outra + "/chave-mestra"));
}

TEST_F(Selado, SemPastaDeDadosFalha) {
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_FALSE(proteger(base::visao("x"), base::visao(teste::entropia)));
}

// Several threads sealing before any master key exists must all end up under the same key.
TEST_F(Selado, PrimeiraChaveCriadaUmaVezSo) { teste::selarDeVariasThreads(teste::entropia); }

}  // namespace

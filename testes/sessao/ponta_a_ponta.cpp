// The viewer's sessions end to end, against our own servidor and agente on loopback, driven
// through the executable: exit status, log lines, files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <regex>

#include "base/hex.hpp"
#include "base/unicode.hpp"
#include "conta/conta.hpp"
#include "plataforma/maquina.hpp"
#include "seguranca/seguranca.hpp"
#include "sessao/visualizador.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/formatar.hpp"
#include "visualizador/login.hpp"

namespace {

using testes::AgenteTeste;
using testes::Execucao;
using testes::ServidorTeste;
using testes::Usuario;

constexpr int largura = 320, altura = 200;  // a small screen keeps the suite quick

std::vector<std::string> argsAgente() {
  return {"-largura", std::to_string(largura), "-altura", std::to_string(altura), "-qps", "20"};
}

struct Png {
  int largura = 0, altura = 0;
};
std::optional<Png> lerPng(const std::string& caminho) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, caminho.c_str())) return std::nullopt;
  Png p{static_cast<int>(img.width), static_cast<int>(img.height)};
  img.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(img));
  bool ok = png_image_finish_read(&img, nullptr, px.data(), 0, nullptr);
  png_image_free(&img);
  if (!ok) return std::nullopt;
  return p;
}

// "2026/12/15 02:07:42 " in front of every log line.
const std::string prefixoLog = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";

TEST(Sessao, PrimeiroQuadroPorCadaCaminho) {
  struct Caso {
    const char* nome;
    std::vector<std::string> servidor, visualizador;
    const char* caminho;
  } casos[] = {
      {"pelo servidor", {}, {"-sem-direto"}, "caminho: pelo servidor"},
      {"direto", {}, {}, "caminho: direto"},
      {"token vazio", {"-token-vazio"}, {}, "caminho: pelo servidor"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ServidorTeste s(c.servidor);
    AgenteTeste a(s.endereco(), argsAgente());
    Usuario u;
    std::vector<std::string> args{"-servidor", s.endereco(), "-id", a.id(), "-teste", u.arquivo("q.png")};
    args.insert(args.end(), c.visualizador.begin(), c.visualizador.end());
    Execucao r = u.rodar(args, {{"TAVELQUIMORA_SENHA", a.senha()}});
    ASSERT_EQ(r.status, 0) << r.log << "\n--- agente\n" << a.textoLog();
    EXPECT_NE(r.log.find(c.caminho), std::string::npos) << r.log;
    EXPECT_TRUE(std::regex_search(r.log, std::regex(prefixoLog + "primeiro quadro: " + std::to_string(largura) + "x" +
                                                    std::to_string(altura) + R"(, \d+ KB, em \d+(\.\d+)?m?s\n)")))
        << r.log;
    EXPECT_TRUE(std::regex_search(r.log, std::regex(prefixoLog + R"(5 quadros recebidos em [0-9.]+m?s\n)"))) << r.log;
    auto png = lerPng(u.arquivo("q.png"));
    ASSERT_TRUE(png) << "PNG ilegível";
    EXPECT_EQ(png->largura, largura);
    EXPECT_EQ(png->altura, altura);
    if (std::string(c.nome) == "token vazio") {
      EXPECT_EQ(r.log.find("caminho direto:"), std::string::npos) << r.log;
    }
  }
}

TEST(Sessao, FalhasDeConexao) {
  ServidorTeste s;
  AgenteTeste a(s.endereco(), argsAgente());
  const std::string nome = visualizador::formatarID(a.id());
  const std::uint16_t fechada = testes::portaLivre();
  struct Caso {
    const char* nome;
    std::string servidor, senha;
    std::string esperado;
  } casos[] = {
      {"senha errada", s.endereco(), a.senha() + "x", "Não conectou em " + nome + ": senha incorreta\n"},
      {"servidor ausente", "127.0.0.1:" + std::to_string(fechada), a.senha(),
       "Não conectou em " + nome + ": dial tcp 127.0.0.1:" + std::to_string(fechada) +
           ": connect: connection refused\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Usuario u;
    Execucao r = u.rodar({"-servidor", c.servidor, "-id", a.id(), "-teste", u.arquivo("q.png"), "-sem-direto"},
                         {{"TAVELQUIMORA_SENHA", c.senha}});
    EXPECT_EQ(r.status, 1) << r.log;
    EXPECT_TRUE(std::regex_search(
        r.log, std::regex(prefixoLog + std::regex_replace(c.esperado, std::regex(R"([.()\[\]])"), R"(\$&)"))))
        << r.log;
    EXPECT_FALSE(std::filesystem::exists(u.arquivo("q.png")));
  }
}

TEST(Sessao, CertificadoDoServidorMudou) {
  ServidorTeste s;
  AgenteTeste a(s.endereco(), argsAgente());
  Usuario u;
  // A pin learnt from another server at this very address.
  const std::string outra(64, 'a');
  const auto pastaPrograma = std::filesystem::path(u.impressoes()).parent_path();
  std::filesystem::create_directories(pastaPrograma);
  std::filesystem::permissions(pastaPrograma, std::filesystem::perms::owner_all);
  const std::string arquivo = "{\n  \"" + s.endereco() + "\": \"" + outra + "\"\n}";
  testes::gravarArquivo(u.impressoes(), arquivo);
  Execucao r = u.rodar({"-servidor", s.endereco(), "-id", a.id(), "-teste", u.arquivo("q.png")},
                       {{"TAVELQUIMORA_SENHA", a.senha()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.log.find("o certificado do servidor mudou (esperado aaaaaaaaaaaa…, recebido "), std::string::npos)
      << r.log;
  EXPECT_NE(r.log.find("…): possível interceptação"), std::string::npos) << r.log;
  EXPECT_EQ(testes::lerArquivo(u.impressoes()), arquivo);
}

TEST(Sessao, PrimeiroContatoFixaOServidor) {
  ServidorTeste s;
  AgenteTeste a(s.endereco(), argsAgente());
  Usuario u;
  Execucao r = u.rodar({"-servidor", s.endereco(), "-id", a.id(), "-teste", u.arquivo("q.png"), "-sem-direto"},
                       {{"TAVELQUIMORA_SENHA", a.senha()}});
  ASSERT_EQ(r.status, 0) << r.log;
  auto mapa = visualizador::lerImpressoes(testes::lerArquivo(u.impressoes()));
  ASSERT_EQ(mapa.count(s.endereco()), 1u);
  EXPECT_EQ(mapa[s.endereco()].size(), 64u);
}

// What every DPAPI blob begins with: its version, 1, as a 32-bit little-endian number (the
// provider's GUID follows, which Wine fills with a marker of its own).
constexpr std::uint8_t blobDPAPI[] = {0x01, 0x00, 0x00, 0x00};

// Signs in with the user's folders in this process too, to reach the saved login.
class ComUsuario {
 public:
  explicit ComUsuario(const Usuario& u) {
    ::setenv("XDG_CONFIG_HOME", u.config().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (u.pasta() + "/dados").c_str(), 1);
    ::setenv("HOME", (u.pasta() + "/home").c_str(), 1);
  }
};

TEST(Sessao, ContaPelaLinhaDeComandoEAcessoComAConta) {
  ServidorTeste s;
  AgenteTeste a(s.endereco(), argsAgente());
  Usuario u;
  const std::string email = "Ana.Souza@Exemplo.com", senha = "uma senha boa";

  Execucao criar = u.rodar({"-servidor", s.endereco(), "-email", email, "-senha-conta", senha, "-criar"});
  ASSERT_EQ(criar.status, 0) << criar.saida << criar.log;
  EXPECT_EQ(criar.saida, "conta ana.souza@exemplo.com: 0 computadores\n");

  Execucao repetir = u.rodar({"-servidor", s.endereco(), "-email", email, "-senha-conta", senha, "-criar"});
  EXPECT_EQ(repetir.status, 1);
  EXPECT_EQ(repetir.saida.rfind("erro: ", 0), 0u) << repetir.saida;

  Execucao errada = u.rodar({"-servidor", s.endereco(), "-email", email, "-senha-conta", "outra"});
  EXPECT_EQ(errada.status, 1);
  EXPECT_EQ(errada.saida.rfind("erro: ", 0), 0u) << errada.saida;

  // The login is kept sealed: neither the token nor the key appears in the file.
  const std::string arquivo = testes::lerArquivo(u.login());
  const auto chaveConta = seguranca::ChaveConta(senha, seguranca::NormalizarEmail(email));
  EXPECT_EQ(arquivo.find(base::hex(chaveConta)), std::string::npos);
  EXPECT_EQ(arquivo.find(seguranca::base64(chaveConta)), std::string::npos);
  std::string token;
  if (testes::programaWindows()) {
    // Sealed for the Windows user, which this process cannot open: both secrets are DPAPI blobs,
    // and a token of our own comes from signing in here.
    const auto j = nlohmann::json::parse(arquivo);
    for (const char* campo : {"token", "chave_conta"}) {
      auto blob = seguranca::deBase64(j.value(campo, ""));
      // A header, the salt, the algorithms, the ciphertext and its HMAC: far more than the 32-byte key.
      ASSERT_TRUE(blob && blob->size() > 64 + sizeof blobDPAPI) << campo;
      EXPECT_TRUE(std::equal(std::begin(blobDPAPI), std::end(blobDPAPI), blob->begin())) << campo;
    }
    const std::string normalizado = seguranca::NormalizarEmail(email);
    conta::Pedido entrar{.Acao = "entrar",
                         .Email = normalizado,
                         .Login = base::hex(seguranca::ChaveLogin(senha, normalizado)),
                         // As the viewer on the agent's computer says it: linking needs the same computer.
                         .Maquina = seguranca::hashMaquina(plataforma::guidMaquina())};
    auto r = conta::Pedir(s.endereco(), s.impressao(), nullptr, entrar);
    ASSERT_TRUE(r) << r.error().texto;
    token = r->Token;
  } else {
    ComUsuario em(u);
    auto login = visualizador::carregarLogin();
    ASSERT_TRUE(login);
    EXPECT_EQ(arquivo.find(login->Token), std::string::npos);
    token = login->Token;
  }

  // Link the agent's computer to the account the way the panel does.
  const std::string nome31 = "Escritório da Ana — computador1";
  ASSERT_EQ(base::contarCodigos(nome31), 31u);
  conta::Pedido vincular{.Acao = "vincular", .Nome = nome31, .Token = token, .ID = a.id()};
  auto r = conta::Pedir(s.endereco(), s.impressao(), nullptr, vincular);
  ASSERT_TRUE(r) << r.error().texto;
  a.alterarConfig([&](nlohmann::json& j) {
    j["conta"] = r->Email;
    j["chave_conta"] = base::hex(chaveConta);
    j["segredo"] = r->Segredo;
  });

  Execucao entrar = u.rodar({"-servidor", s.endereco(), "-email", email, "-senha-conta", senha});
  ASSERT_EQ(entrar.status, 0) << entrar.saida << entrar.log;
  EXPECT_EQ(entrar.saida, "conta ana.souza@exemplo.com: 1 computador\n  " + visualizador::formatarID(a.id()) + "  " +
                              nome31 + " online\n");

  Execucao sessao = u.rodar({"-conta", "-id", a.id(), "-teste", u.arquivo("q.png")});
  EXPECT_EQ(sessao.status, 0) << sessao.log << "\n--- agente\n" << a.textoLog();
  EXPECT_TRUE(lerPng(u.arquivo("q.png")));
}

}  // namespace

// Fingerprints, e-mail normalisation, keys, proofs and the text codecs. The key vectors below
// were computed with another PBKDF2 implementation: they pin the context texts and parameters
// that the agent and the account service share with us.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <set>
#include <string>

#include "base/hex.hpp"
#include "seguranca/seguranca.hpp"

namespace {

using namespace seguranca;
using base::deHex;
using base::hex;

std::string hexDe(const Chave32& c) { return hex(c); }

Chave32 bytesRepetidos(std::uint8_t b) {
  Chave32 c;
  c.fill(b);
  return c;
}

TEST(Contextos, TamanhosDistintosETerminadosEmDoisPontos) {
  const std::string_view textos[] = {contextoLogin, contextoConta, contextoComputador, contextoMaquina};
  const std::size_t tamanhos[] = {19, 19, 13, 21};
  std::set<std::string_view> vistos;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(textos[i].size(), tamanhos[i]) << textos[i];
    EXPECT_EQ(textos[i].back(), ':') << textos[i];
    for (char c : textos[i]) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << textos[i];
    vistos.insert(textos[i]);
  }
  EXPECT_EQ(vistos.size(), 4u);
}

TEST(Impressao, SHA256EmHexMinusculo) {
  EXPECT_EQ(Impressao({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Impressao(base::visao("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Curta, PrimeirosDozeBytes) {
  struct Caso {
    std::string entrada, esperado;
  } casos[] = {
      {"", ""},
      {"0123456789ab", "0123456789ab"},
      {"0123456789abc", "0123456789ab"},
      {std::string(64, 'f'), std::string(12, 'f')},
  };
  for (const auto& c : casos) EXPECT_EQ(curta(c.entrada), c.esperado) << c.entrada;
}

TEST(NormalizarEmail, EspacosUnicodeNasPontasEMinusculasSimples) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  } casos[] = {
      {"ana@exemplo.com", "ana@exemplo.com"},
      {"  Ana@Exemplo.COM\n", "ana@exemplo.com"},
      {"\tANA@EXEMPLO.COM\r\n", "ana@exemplo.com"},
      {"ÉLODIE@Exemplo.COM", "élodie@exemplo.com"},
      {"\u00a0Élodie@exemplo.com\u2003", "élodie@exemplo.com"},  // no-break space, em space
      {"\u3000\u0085ana@exemplo.com\u2028", "ana@exemplo.com"},  // ideographic space, NEL, line sep.
      {"Ana Maria@Exemplo.com", "ana maria@exemplo.com"},        // inner space stays
      {"\u200bAna@exemplo.com", "\u200bana@exemplo.com"},        // zero width space is not white space
      {"STRAẞE@X.DE", "straße@x.de"},                            // simple mapping, no "ss"
      {"İ@x", "i@x"},                                            // simple mapping: one code point
      {"ΣΟΦΊΑ@x.gr", "σοφία@x.gr"},                              // no final-sigma rule
      {"", ""},
      {" \n\t ", ""},
      {"A\xff"
       "B@x",
       "a\uFFFDb@x"},       // invalid byte: replaced, no crash
      {" \xc3", "\uFFFD"},  // truncated sequence at the end
  };
  for (const auto& c : casos) EXPECT_EQ(NormalizarEmail(c.entrada), c.esperado) << c.entrada;
}

TEST(Derivar, VetoresConhecidos) {
  EXPECT_EQ(hexDe(derivar("senha", "sal")), "4fd742f761e86147cedc63ea3310ff2704c0562c007064b838d2d753d101908e");
  EXPECT_EQ(hexDe(derivar("", "")), "bdc93b20887580a86bedb4d5f69ccf5aa6951d091ca16fd6055cc2894983efcc");
  EXPECT_EQ(hexDe(ChaveLogin("correta horse", "élodie@exemplo.com")),
            "ff8414a628dd30cd16f045cb00dc3f8295f429c0dd9f0d1b78b1b204786118ec");
  EXPECT_EQ(hexDe(ChaveConta("correta horse", "élodie@exemplo.com")),
            "4df71068d07febec1cce1a8e6a27b8f74e5f50a234f0bb1ee5c0aed90e469115");
  EXPECT_EQ(hexDe(Chave("Senha-1", "123456789")), "4361d8f16bb98a843a870c059c965ddd2cd792ee783d3ad740df286eec99a4ca");
}

TEST(Derivar, ChavesDeContaIgnoramGrafiaDoEmail) {
  // Same account typed differently: the keys must not change, or the user cannot sign in.
  EXPECT_EQ(ChaveLogin("correta horse", "  ÉLODIE@Exemplo.COM\n"), ChaveLogin("correta horse", "élodie@exemplo.com"));
  EXPECT_EQ(ChaveConta("correta horse", "\u00a0Élodie@EXEMPLO.com"), ChaveConta("correta horse", "élodie@exemplo.com"));
  // Login proof and account key of one password must differ: the server sees only the first.
  EXPECT_NE(ChaveLogin("correta horse", "a@b.c"), ChaveConta("correta horse", "a@b.c"));
}

TEST(Derivar, ChaveSensivelACadaByte) {
  const Chave32 base = Chave("Senha-1", "123456789");
  struct Caso {
    const char* senha;
    const char* id;
  } outros[] = {
      {"senha-1", "123456789"},   // case of the password
      {"Senha-1 ", "123456789"},  // no trimming of the password
      {"Senha-2", "123456789"},  {"Senha-1", "123456788"}, {"Senha-1", "12345678"}, {"Senha-1", " 123456789"},
  };
  for (const auto& c : outros) EXPECT_NE(Chave(c.senha, c.id), base) << c.senha << " / " << c.id;
}

TEST(Desafio, BytesNovosACadaChamada) {
  const Chave32 a = Desafio(), b = Desafio();
  EXPECT_NE(a, b);
  EXPECT_NE(a, Chave32{});
}

// The proof input built by hand and HMAC'd with OpenSSL directly: 141 bytes for the viewer.
TEST(Prova, VetorCalculadoAParte) {
  const Chave32 chave = bytesRepetidos(0x11), agente = bytesRepetidos(0xA5), visualizador = bytesRepetidos(0x5A);
  const std::string impressao = Impressao(base::visao("certificado"));
  std::string entrada =
      std::string("visualizador") + '\0' + impressao + base::texto(agente) + base::texto(visualizador);
  ASSERT_EQ(entrada.size(), 141u);
  unsigned char esperado[32];
  unsigned int n = 0;
  HMAC(EVP_sha256(), chave.data(), 32, reinterpret_cast<const unsigned char*>(entrada.data()), entrada.size(), esperado,
       &n);
  ASSERT_EQ(n, 32u);
  EXPECT_EQ(hex(Prova(chave, "visualizador", impressao, agente, visualizador)), hex({esperado, 32}));

  entrada = std::string("agente") + '\0' + impressao + base::texto(agente) + base::texto(visualizador);
  ASSERT_EQ(entrada.size(), 135u);
  HMAC(EVP_sha256(), chave.data(), 32, reinterpret_cast<const unsigned char*>(entrada.data()), entrada.size(), esperado,
       &n);
  EXPECT_EQ(hex(Prova(chave, "agente", impressao, agente, visualizador)), hex({esperado, 32}));
}

TEST(Prova, MudaComCadaEntrada) {
  const Chave32 chave = bytesRepetidos(0x11), a = bytesRepetidos(0xA5), v = bytesRepetidos(0x5A);
  const std::string f = Impressao(base::visao("certificado"));
  const Chave32 base = Prova(chave, "visualizador", f, a, v);

  Chave32 outraChave = chave;
  outraChave[31] ^= 1;
  Chave32 outroA = a;
  outroA[0] ^= 1;
  Chave32 outroV = v;
  outroV[31] ^= 0x80;
  std::string outraF = f;
  outraF[63] = outraF[63] == '0' ? '1' : '0';

  EXPECT_NE(Prova(outraChave, "visualizador", f, a, v), base);
  EXPECT_NE(Prova(chave, "agente", f, a, v), base);
  EXPECT_NE(Prova(chave, "visualizador", outraF, a, v), base);
  EXPECT_NE(Prova(chave, "visualizador", f, outroA, v), base);
  EXPECT_NE(Prova(chave, "visualizador", f, a, outroV), base);
  // The two challenges are not interchangeable.
  EXPECT_NE(Prova(chave, "visualizador", f, v, a), base);
}

TEST(Iguais, ComprimentosDiferentesNuncaCoincidem) {
  struct Caso {
    std::string a, b;
    bool iguais;
  } casos[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"", "a", false},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
  };
  for (const auto& c : casos) EXPECT_EQ(iguais(base::visao(c.a), base::visao(c.b)), c.iguais) << c.a << " / " << c.b;
}

TEST(Hex, IdaEVolta) {
  const base::Bytes todos = [] {
    base::Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
  }();
  const std::string texto = hex(todos);
  EXPECT_EQ(texto.substr(0, 8), "00010203");
  EXPECT_EQ(texto.substr(texto.size() - 4), "feff");
  auto volta = deHex(texto);
  ASSERT_TRUE(volta);
  EXPECT_EQ(*volta, todos);
}

TEST(Hex, Decodificar) {
  struct Caso {
    std::string entrada;
    bool ok;
    std::string resultadoOuErro;
  } casos[] = {
      {"", true, ""},
      {"00ff7A", true, std::string("\x00\xff\x7a", 3)},
      {"ABCDEF", true, "\xab\xcd\xef"},
      {"abc", false, "encoding/hex: odd length hex string"},
      {"0g", false, "encoding/hex: invalid byte: U+0067 'g'"},
      {"zz0", false, "encoding/hex: invalid byte: U+007A 'z'"},
      {"00 1", false, "encoding/hex: invalid byte: U+0020 ' '"},
      {"\xff"
       "0",
       false, "encoding/hex: invalid byte: U+00FF"},
  };
  for (const auto& c : casos) {
    auto r = deHex(c.entrada);
    ASSERT_EQ(r.has_value(), c.ok) << c.entrada;
    if (c.ok) {
      EXPECT_EQ(base::texto(*r), c.resultadoOuErro) << c.entrada;
    } else {
      EXPECT_EQ(r.error().texto, c.resultadoOuErro) << c.entrada;
    }
  }
}

TEST(Base64, CodificarComPreenchimento) {
  struct Caso {
    std::string bytes, texto;
  } casos[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(base64(base::visao(c.bytes)), c.texto);
    auto volta = deBase64(c.texto);
    ASSERT_TRUE(volta) << c.texto << ": " << volta.error().texto;
    EXPECT_EQ(base::texto(*volta), c.bytes);
  }
}

TEST(Base64, EntradaInvalidaRecusada) {
  struct Caso {
    const char* texto;
    const char* erro;
  } casos[] = {
      {"Zg", "illegal base64 data at input byte 0"},  // padding missing
      {"Zm9vY", "illegal base64 data at input byte 4"},
      {"Zg=", "illegal base64 data at input byte 0"},
      {"Z===", "illegal base64 data at input byte 1"},
      {"Zg=a", "illegal base64 data at input byte 3"},
      {"Zg==Zg==", "illegal base64 data at input byte 4"},  // data after the padding
      {"Zm9v\nYg==", "illegal base64 data at input byte 4"},
      {"Zm-v", "illegal base64 data at input byte 2"},  // URL alphabet is not ours
      {"Zm9_", "illegal base64 data at input byte 3"},
      {"a token", "illegal base64 data at input byte 1"},
  };
  for (const auto& c : casos) {
    auto r = deBase64(c.texto);
    ASSERT_FALSE(r) << c.texto;
    EXPECT_EQ(r.error().texto, c.erro) << c.texto;
  }
}

TEST(HashMaquina, GrafiaDoGuidNaoImporta) {
  const std::string esperado = "w29b7a39abec9d3ea2af18edbedac194b";
  EXPECT_EQ(hashMaquina("0f3c9a2e5b7d4c1a8e6f2b9d0c4a7e31"), esperado);
  EXPECT_EQ(hashMaquina("  0F3C9A2E5B7D4C1A8E6F2B9D0C4A7E31\n"), esperado);
  EXPECT_NE(hashMaquina("0f3c9a2e5b7d4c1a8e6f2b9d0c4a7e32"), esperado);
  EXPECT_EQ(hashMaquina(""), "");
  EXPECT_EQ(hashMaquina(" \n"), "");
}

}  // namespace

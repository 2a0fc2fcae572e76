#include "protocolo/mensagem.hpp"

#include <gtest/gtest.h>

#include "apoio/fluxo_memoria.hpp"
#include "protocolo/mensagens.hpp"

namespace {

using base::Bytes;
using base::Erro;
using base::TipoErro;

Bytes cabecalho(std::uint8_t tipo, std::uint32_t n) {
  return {tipo, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

Bytes quadro(std::uint8_t tipo, std::string_view dados) {
  Bytes b = cabecalho(tipo, static_cast<std::uint32_t>(dados.size()));
  b.insert(b.end(), dados.begin(), dados.end());
  return b;
}

Bytes mais(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Ler, TabelaDeCasos) {
  const std::size_t maximo = protocolo::TamanhoMaximo;
  Bytes noLimite = cabecalho(3, static_cast<std::uint32_t>(maximo));
  noLimite.resize(5 + maximo, 0xab);

  struct Caso {
    const char* nome;
    Bytes entrada;
    std::size_t porLeitura;
    Erro erroFinal;
    // expected
    std::uint8_t tipo;
    std::size_t tamanho;
    std::optional<Erro> erro;
    std::size_t consumido;
    std::uint32_t limite = protocolo::TamanhoMaximo;  // what the caller lets through
  };
  const std::size_t tudo = SIZE_MAX;
  const Caso casos[] = {
      {"vazio sao 5 bytes", quadro(7, ""), tudo, Erro::fim(), 7, 0, {}, 5},
      {"um byte por leitura", quadro(10, "abcdef"), 1, Erro::fim(), 10, 6, {}, 11},
      {"exatamente o maximo", noLimite, 1 << 20, Erro::fim(), 3, maximo, {}, 5 + maximo},
      {"um acima do maximo", mais(cabecalho(3, maximo + 1), Bytes(64, 1)), tudo, Erro::fim(), 0, 0,
       Erro::grandeDemais(), 5},
      {"comprimento 0xffffffff", mais(cabecalho(3, 0xffffffffu), Bytes(64, 1)), 1, Erro::fim(), 0, 0,
       Erro::grandeDemais(), 5},
      {"exatamente um limite menor", mais(cabecalho(4, 64), Bytes(64, 2)), tudo, Erro::fim(), 4, 64, {}, 69, 64},
      {"um acima de um limite menor", mais(cabecalho(4, 65), Bytes(65, 2)), tudo, Erro::fim(), 0, 0,
       Erro::grandeDemais(), 5, 64},
      {"limite zero aceita so o vazio", mais(cabecalho(4, 1), Bytes(1, 2)), tudo, Erro::fim(), 0, 0,
       Erro::grandeDemais(), 5, 0},
      // A larger limit cannot lift the reader's own ceiling.
      {"limite acima do maximo", mais(cabecalho(3, maximo + 1), Bytes(64, 1)), tudo, Erro::fim(), 0, 0,
       Erro::grandeDemais(), 5, 0xffffffffu},
      {"fim entre quadros", {}, tudo, Erro::fim(), 0, 0, Erro::fim(), 0},
      {"fim depois de 3 bytes do cabecalho", {10, 0, 0}, 1, Erro::fim(), 0, 0, Erro::fimInesperado(), 3},
      {"fim logo depois do cabecalho", cabecalho(10, 3), tudo, Erro::fim(), 0, 0, Erro::fimInesperado(), 5},
      {"fim no meio dos dados", mais(cabecalho(10, 3), {'a', 'b'}), tudo, Erro::fim(), 0, 0, Erro::fimInesperado(), 7},
      {"prazo no meio dos dados", mais(cabecalho(10, 3), {'a'}), tudo,
       Erro(TipoErro::Prazo, "read tcp a->b: i/o timeout"), 0, 0, Erro(TipoErro::Prazo, "read tcp a->b: i/o timeout"),
       6},
      {"fechado no cabecalho", {10}, tudo, Erro::fechado(), 0, 0, Erro::fechado(), 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testes::FluxoMemoria f(c.entrada, c.porLeitura, c.erroFinal);
    auto m = protocolo::Ler(f, c.limite);
    if (c.erro) {
      ASSERT_FALSE(m);
      EXPECT_EQ(m.error().tipo, c.erro->tipo);
      EXPECT_EQ(m.error().texto, c.erro->texto);
    } else {
      ASSERT_TRUE(m) << m.error().texto;
      EXPECT_EQ(m->tipo, c.tipo);
      ASSERT_EQ(m->dados.size(), c.tamanho);
      EXPECT_TRUE(std::equal(m->dados.begin(), m->dados.end(), c.entrada.begin() + 5));
    }
    EXPECT_EQ(f.consumido(), c.consumido);
  }
}

TEST(Escrever, UmaEscritaComCabecalhoBigEndianEVoltaPeloLer) {
  const std::string casos[] = {"", "x", std::string(70000, 'q')};
  for (const auto& dados : casos) {
    SCOPED_TRACE(dados.size());
    testes::FluxoMemoria saida({});
    ASSERT_TRUE(protocolo::Escrever(saida, protocolo::TipoQuadro, base::visao(dados)));
    EXPECT_EQ(saida.escritas(), 1u);
    EXPECT_EQ(saida.escrito(), quadro(protocolo::TipoQuadro, dados));
    testes::FluxoMemoria volta(saida.escrito());
    auto m = protocolo::Ler(volta);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tipo, protocolo::TipoQuadro);
    EXPECT_EQ(base::texto(m->dados), dados);
  }
}

TEST(Escrever, ErroDaEscritaVoltaIntacto) {
  testes::FluxoMemoria f({});
  f.falharEscritas(Erro("write tcp a->b: broken pipe"));
  auto r = protocolo::Escrever(f, protocolo::TipoMouse, base::visao("1234567"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "write tcp a->b: broken pipe");
}

TEST(Esperar, TabelaDeCasos) {
  struct Caso {
    const char* nome;
    Bytes entrada;
    std::uint8_t esperado;
    std::optional<std::string> dados;  // success
    std::string erro;
  };
  const Caso casos[] = {
      {"tipo esperado", quadro(protocolo::TipoDesafio, "abc"), protocolo::TipoDesafio, "abc", ""},
      {"tipo esperado vazio", quadro(protocolo::TipoOK, ""), protocolo::TipoOK, "", ""},
      {"erro do par com texto",
       quadro(protocolo::TipoErro, "computador não encontrado"),
       protocolo::TipoOK,
       {},
       "computador não encontrado"},
      {"erro do par vazio", quadro(protocolo::TipoErro, ""), protocolo::TipoOK, {}, ""},
      {"erro do par vence mesmo esperando erro", quadro(protocolo::TipoErro, "x"), protocolo::TipoErro, {}, "x"},
      {"outro tipo", quadro(protocolo::TipoOK, "abc"), protocolo::TipoDesafio, {}, "resposta inesperada 5"},
      {"tipo fora do catalogo", quadro(200, ""), protocolo::TipoOK, {}, "resposta inesperada 200"},
      {"grande demais",
       cabecalho(protocolo::TipoOK, protocolo::TamanhoMaximo + 1),
       protocolo::TipoOK,
       {},
       "mensagem grande demais"},
      {"fim do fluxo", {}, protocolo::TipoOK, {}, "EOF"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testes::FluxoMemoria f(c.entrada);
    auto r = protocolo::esperar(f, c.esperado);
    if (c.dados) {
      ASSERT_TRUE(r) << r.error().texto;
      EXPECT_EQ(base::texto(*r), *c.dados);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().texto, c.erro);
    }
  }
}

TEST(SepararToken, TextoAntesDaPrimeiraQuebraDeLinha) {
  const std::pair<std::string, std::string> casos[] = {
      {"0123abcd", "0123abcd"}, {"0123\n{\"x\":1}", "0123"},
      {"\nresto", ""},          {"", ""},
      {"a\n\nb", "a"},          {std::string("a\0b\nc", 5), std::string("a\0b", 3)},
  };
  for (const auto& [entrada, token] : casos) {
    EXPECT_EQ(protocolo::separarToken(base::visao(entrada)), token);
  }
}

}  // namespace

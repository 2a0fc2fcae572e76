// The option parser in process: the syntax scripts depend on and the parser's own messages.
#include "base/flags.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::Opcoes;
using Desfecho = base::Opcoes::Desfecho;

struct Linha {
  std::string servidor, id;
  bool conta = false, semDireto = false;
};

struct Caso {
  const char* nome;
  std::vector<std::string> args;
  Desfecho desfecho;
  std::string mensagem;  // when desfecho is Erro
  Linha esperada;        // when desfecho is Seguir
  std::vector<std::string> resto;
};

class Analisar : public testing::TestWithParam<Caso> {};

TEST_P(Analisar, Caso) {
  const Caso& c = GetParam();
  Opcoes o("visualizador");
  auto& servidor = o.texto("servidor", "", "endereço");
  auto& id = o.texto("id", "", "ID");
  auto& conta = o.booleano("conta", false, "conta");
  auto& semDireto = o.booleano("sem-direto", false, "direto");
  auto a = o.analisar(c.args);
  ASSERT_EQ(a.desfecho, c.desfecho) << a.mensagem;
  EXPECT_EQ(a.mensagem, c.mensagem);
  if (c.desfecho != Desfecho::Seguir) return;
  EXPECT_EQ(servidor, c.esperada.servidor);
  EXPECT_EQ(id, c.esperada.id);
  EXPECT_EQ(conta, c.esperada.conta);
  EXPECT_EQ(semDireto, c.esperada.semDireto);
  EXPECT_EQ(a.resto, c.resto);
}

const Caso casos[] = {
    {"vazio", {}, Desfecho::Seguir, "", {}, {}},
    {"valorSeguinte", {"-id", "123"}, Desfecho::Seguir, "", {"", "123"}, {}},
    {"valorComIgual", {"-id=123"}, Desfecho::Seguir, "", {"", "123"}, {}},
    {"doisTracos", {"--id", "1", "--servidor=h:1"}, Desfecho::Seguir, "", {"h:1", "1"}, {}},
    {"igualNoValor", {"-servidor=a=b"}, Desfecho::Seguir, "", {"a=b", ""}, {}},
    {"valorVazioComIgual", {"-id=", "-conta"}, Desfecho::Seguir, "", {"", "", true}, {}},
    {"valorComecaComTraco", {"-id", "-conta"}, Desfecho::Seguir, "", {"", "-conta"}, {}},
    {"ultimoVence", {"-id", "1", "-id", "2"}, Desfecho::Seguir, "", {"", "2"}, {}},
    {"interruptorSozinho", {"-conta", "-sem-direto"}, Desfecho::Seguir, "", {"", "", true, true}, {}},
    {"interruptorTrue", {"-conta=true"}, Desfecho::Seguir, "", {"", "", true}, {}},
    {"interruptorFalse", {"-conta", "-conta=false"}, Desfecho::Seguir, "", {}, {}},
    {"interruptor1", {"-conta=1"}, Desfecho::Seguir, "", {"", "", true}, {}},
    {"interruptorT", {"--conta=T"}, Desfecho::Seguir, "", {"", "", true}, {}},
    {"interruptorTRUE", {"-conta=TRUE"}, Desfecho::Seguir, "", {"", "", true}, {}},
    {"interruptorTrueCapital", {"-conta=True"}, Desfecho::Seguir, "", {"", "", true}, {}},
    {"interruptorF", {"-conta", "-conta=f"}, Desfecho::Seguir, "", {}, {}},
    // A switch never takes the next argument as its value: "false" is the first non-option.
    {"interruptorNaoConsome", {"-conta", "false", "-id", "9"}, Desfecho::Seguir, "", {"", "", true},
     {"false", "-id", "9"}},
    {"paraNaNaoOpcao", {"-id", "1", "x", "-conta"}, Desfecho::Seguir, "", {"", "1"}, {"x", "-conta"}},
    {"paraNoTracoSozinho", {"-", "-conta"}, Desfecho::Seguir, "", {}, {"-", "-conta"}},
    {"paraDepoisDeDoisTracos", {"-conta", "--", "-id", "1"}, Desfecho::Seguir, "", {"", "", true},
     {"-id", "1"}},
    {"ajudaH", {"-h"}, Desfecho::Ajuda, "", {}, {}},
    {"ajudaHelp", {"--help"}, Desfecho::Ajuda, "", {}, {}},
    {"ajudaDepoisDeOutras", {"-id", "1", "-help"}, Desfecho::Ajuda, "", {}, {}},
    {"naoDeclarada", {"-x"}, Desfecho::Erro, "flag provided but not defined: -x", {}, {}},
    {"naoDeclaradaComValor", {"--porta=1"}, Desfecho::Erro, "flag provided but not defined: -porta", {}, {}},
    {"semArgumento", {"-id"}, Desfecho::Erro, "flag needs an argument: -id", {}, {}},
    {"booleanoRuim", {"-conta=x"}, Desfecho::Erro, "invalid boolean value \"x\" for -conta: parse error", {}, {}},
    {"booleanoVazio", {"-conta="}, Desfecho::Erro, "invalid boolean value \"\" for -conta: parse error", {}, {}},
    {"booleanoYes", {"-conta=yes"}, Desfecho::Erro, "invalid boolean value \"yes\" for -conta: parse error", {}, {}},
    {"tresTracos", {"---id", "1"}, Desfecho::Erro, "bad flag syntax: ---id", {}, {}},
    {"igualPrimeiro", {"-=1"}, Desfecho::Erro, "bad flag syntax: -=1", {}, {}},
    {"doisTracosIgual", {"--=x"}, Desfecho::Erro, "bad flag syntax: --=x", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Opcoes, Analisar, testing::ValuesIn(casos),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(Opcoes, UsoListaNaOrdemDeclarada) {
  Opcoes o("visualizador");
  o.texto("servidor", "", "endereço do servidor (host:porta)");
  o.booleano("conta", false, "entra com a conta salva");
  o.booleano("v", false, "curto");
  o.texto("modo", "rápido", "com padrão");
  EXPECT_EQ(o.uso(),
            "Usage of visualizador:\n"
            "  -servidor string\n    \tendereço do servidor (host:porta)\n"
            "  -conta\n    \tentra com a conta salva\n"
            "  -v\tcurto\n"
            "  -modo string\n    \tcom padrão (default \"rápido\")\n");
}

TEST(Opcoes, CitarComoGo) {
  struct {
    std::string entrada, saida;
  } casos[] = {
      {"abc", "\"abc\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\x01\x7f", "\"\\n\\t\\x01\\x7f\""},
      {"ção", "\"ção\""},
      {"\xff\xc3", "\"\\xff\\xc3\""},       // invalid UTF-8 bytes
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // a surrogate is not UTF-8
  };
  for (const auto& c : casos) EXPECT_EQ(base::citar(c.entrada), c.saida) << c.saida;
}

}  // namespace

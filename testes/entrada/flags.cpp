// The option parser in process: the syntax scripts depend on and the parser's own messages.
#include "base/flags.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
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
    {"interruptorNaoConsome",
     {"-conta", "false", "-id", "9"},
     Desfecho::Seguir,
     "",
     {"", "", true},
     {"false", "-id", "9"}},
    {"paraNaNaoOpcao", {"-id", "1", "x", "-conta"}, Desfecho::Seguir, "", {"", "1"}, {"x", "-conta"}},
    {"paraNoTracoSozinho", {"-", "-conta"}, Desfecho::Seguir, "", {}, {"-", "-conta"}},
    {"paraDepoisDeDoisTracos", {"-conta", "--", "-id", "1"}, Desfecho::Seguir, "", {"", "", true}, {"-id", "1"}},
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

// What the line gave, as the agent needs it to pass its options on, and whether a "--" ended them.
TEST(Opcoes, DadasComoEscritasESeparador) {
  using Dadas = std::vector<std::pair<std::string, std::vector<std::string>>>;
  struct {
    std::vector<std::string> args;
    Dadas dadas;
    bool separador;
  } casos[] = {
      {{}, {}, false},
      {{"-id", "1", "--conta", "-id=2"}, {{"id", {"-id", "1"}}, {"conta", {"--conta"}}, {"id", {"-id=2"}}}, false},
      {{"-conta=false", "--", "-id", "1"}, {{"conta", {"-conta=false"}}}, true},
      {{"--"}, {}, true},
      {{"-id", "--"}, {{"id", {"-id", "--"}}}, false},  // a value, not the end of the options
      {{"x", "--"}, {}, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Opcoes o("visualizador");
    o.texto("id", "", "ID");
    o.booleano("conta", false, "conta");
    auto a = o.analisar(c.args);
    ASSERT_EQ(a.desfecho, Desfecho::Seguir) << a.mensagem;
    Dadas dadas;
    for (const auto& d : a.dadas) dadas.emplace_back(d.nome, d.argumentos);
    EXPECT_EQ(dadas, c.dadas);
    EXPECT_EQ(a.separador, c.separador);
  }
}

// Numbers and durations as the tools take them, with Go's messages for a bad one.
TEST(Opcoes, InteirosEDuracoes) {
  using std::chrono::nanoseconds;
  using namespace std::chrono_literals;
  struct {
    std::vector<std::string> args;
    int porta;
    nanoseconds espera;
    std::string mensagem;
  } casos[] = {
      {{}, 7070, 30s, ""},
      {{"-porta", "0"}, 0, 30s, ""},
      {{"-porta=-1", "--espera=1m30s"}, -1, 90s, ""},
      {{"-porta", "0x1F90", "-espera", "250ms"}, 8080, 250ms, ""},
      {{"-espera", "0"}, 7070, 0s, ""},
      {{"-espera=1.5h"}, 7070, 90min, ""},
      {{"-porta", "abc"}, 0, {}, "invalid value \"abc\" for flag -porta: parse error"},
      {{"-porta", ""}, 0, {}, "invalid value \"\" for flag -porta: parse error"},
      {{"-porta=2147483648"}, 0, {}, "invalid value \"2147483648\" for flag -porta: value out of range"},
      {{"-porta", "080"}, 0, {}, "invalid value \"080\" for flag -porta: parse error"},  // octal, as in Go
      {{"-espera", "30"}, 0, {}, "invalid value \"30\" for flag -espera: parse error"},
      {{"-espera=sempre"}, 0, {}, "invalid value \"sempre\" for flag -espera: parse error"},
      {{"-espera"}, 0, {}, "flag needs an argument: -espera"},
      {{"-porta=1", "-porta"}, 0, {}, "flag needs an argument: -porta"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Opcoes o("servidor");
    auto& porta = o.inteiro("porta", 7070, "porta");
    auto& espera = o.duracao("espera", 30s, "espera");
    auto a = o.analisar(c.args);
    if (!c.mensagem.empty()) {
      ASSERT_EQ(a.desfecho, Desfecho::Erro);
      EXPECT_EQ(a.mensagem, c.mensagem);
      continue;
    }
    ASSERT_EQ(a.desfecho, Desfecho::Seguir) << a.mensagem;
    EXPECT_EQ(porta, c.porta);
    EXPECT_EQ(espera, c.espera);
  }
}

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

// Go's listing: the type after the name, and no note for a zero default.
TEST(Opcoes, UsoDeInteirosEDuracoes) {
  using namespace std::chrono_literals;
  Opcoes o("servidor");
  o.inteiro("porta", 7070, "porta TCP");
  o.inteiro("n", 0, "quantos");
  o.duracao("validade", 720h, "validade");
  o.duracao("espera", 1500ms, "espera");
  o.duracao("pausa", 0s, "pausa");
  EXPECT_EQ(o.uso(),
            "Usage of servidor:\n"
            "  -porta int\n    \tporta TCP (default 7070)\n"
            "  -n int\n    \tquantos\n"
            "  -validade duration\n    \tvalidade (default 720h0m0s)\n"
            "  -espera duration\n    \tespera (default 1.5s)\n"
            "  -pausa duration\n    \tpausa\n");
}

TEST(LerInteiro, ComoParseIntDeGoEm32Bits) {
  struct {
    std::string entrada;
    int valor;
    std::string erro;
  } casos[] = {
      {"0", 0, ""},
      {"-0", 0, ""},
      {"+5", 5, ""},
      {"7070", 7070, ""},
      {"1_000", 1000, ""},
      {"0x1F", 31, ""},
      {"0X1f", 31, ""},
      {"0x_1f", 31, ""},
      {"0o17", 15, ""},
      {"017", 15, ""},
      {"0_17", 15, ""},
      {"0b101", 5, ""},
      {"-0b101", -5, ""},
      {"2147483647", 2147483647, ""},
      {"-2147483648", -2147483647 - 1, ""},
      {"", 0, "parse error"},
      {"+", 0, "parse error"},
      {"-", 0, "parse error"},
      {"abc", 0, "parse error"},
      {" 1", 0, "parse error"},
      {"1 ", 0, "parse error"},
      {"1e3", 0, "parse error"},
      {"--1", 0, "parse error"},
      {"08", 0, "parse error"},
      {"0x", 0, "parse error"},
      {"0b2", 0, "parse error"},
      {"1__0", 0, "parse error"},
      {"_1", 0, "parse error"},
      {"1_", 0, "parse error"},
      {"0x_", 0, "parse error"},
      {"2147483648", 0, "value out of range"},
      {"-2147483649", 0, "value out of range"},
      {"0xffffffff", 0, "value out of range"},
      {"99999999999999999999", 0, "value out of range"},
      {"99999999999999999999x", 0, "value out of range"},  // Go stops at the overflow
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    auto r = base::lerInteiro(c.entrada);
    if (c.erro.empty()) {
      ASSERT_TRUE(r) << r.error().texto;
      EXPECT_EQ(*r, c.valor);
    } else {
      ASSERT_FALSE(r) << *r;
      EXPECT_EQ(r.error().texto, c.erro);
    }
  }
}

TEST(LerDuracao, ComoParseDurationDeGo) {
  using std::chrono::nanoseconds;
  using namespace std::chrono_literals;
  constexpr auto maximo = std::numeric_limits<std::int64_t>::max();
  constexpr auto minimo = std::numeric_limits<std::int64_t>::min();
  struct {
    std::string entrada;
    std::optional<nanoseconds> valor;
  } casos[] = {
      {"0", 0ns},
      {"-0", 0ns},
      {"+0", 0ns},
      {"5s", 5s},
      {"-5s", -5s},
      {"+5s", 5s},
      {"5.0s", 5s},
      {"5.6s", 5600ms},
      {"5.s", 5s},
      {".5s", 500ms},
      {"1.004s", 1004ms},
      {"100.00100s", 100001ms},
      {"10ns", 10ns},
      {"11us", 11us},
      {"12\u00b5s", 12us},
      {"12\u03bcs", 12us},
      {"13ms", 13ms},
      {"15m", 15min},
      {"16h", 16h},
      {"720h", 720h},
      {"3h30m", 210min},
      {"10.5s4m", 4min + 10500ms},
      {"-2m3.4s", -(2min + 3400ms)},
      {"1h2m3s4ms5us6ns", 1h + 2min + 3s + 4ms + 5us + 6ns},
      {"39h9m14.425s", 39h + 9min + 14425ms},
      {"0.3333333333333333333h", 20min},
      {"9223372036854775807ns", nanoseconds(maximo)},
      {"9223372036854775.807us", nanoseconds(maximo)},
      {"-9223372036854775808ns", nanoseconds(minimo)},
      {"-2562047h47m16.854775808s", nanoseconds(minimo)},
      {"0.830103483285477580700h", 49min + 48s + 372539827ns},
      {"", std::nullopt},
      {"3", std::nullopt},
      {"-", std::nullopt},
      {"s", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {".s", std::nullopt},
      {"+.s", std::nullopt},
      {"1d", std::nullopt},
      {"1S", std::nullopt},
      {"1h 2m", std::nullopt},
      {"\x85\x85", std::nullopt},
      {"9223372036854775808ns", std::nullopt},
      {"9223372036854775.808us", std::nullopt},
      {"9223372036854ms775us808ns", std::nullopt},
      {"-9223372036854775809ns", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    auto d = base::lerDuracao(c.entrada);
    ASSERT_EQ(d.has_value(), c.valor.has_value()) << (d ? d->count() : 0);
    if (d) {
      EXPECT_EQ(d->count(), c.valor->count());
    }
  }
}

TEST(Opcoes, CitarComoGo) {
  struct {
    std::string entrada, saida;
  } casos[] = {
      {"abc", "\"abc\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\x01\x7f", "\"\\n\\t\\x01\\x7f\""},
      {"ção", "\"ção\""},
      {"\xff\xc3", "\"\\xff\\xc3\""},           // invalid UTF-8 bytes
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // a surrogate is not UTF-8
  };
  for (const auto& c : casos) EXPECT_EQ(base::citar(c.entrada), c.saida) << c.saida;
}

}  // namespace

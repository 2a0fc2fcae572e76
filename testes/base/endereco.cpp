// The one host:port splitter and joiner: every dialler, listener and datagram socket goes
// through them, so their bracket and colon rules are pinned here case by case.
#include "base/endereco.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace {

// "host|porta" for a split address, the error's text for a refused one.
std::string separado(std::string_view endereco) {
  auto r = base::separarHostPorta(endereco);
  return r ? r->first + "|" + r->second : r.error().texto;
}

TEST(SepararHostPorta, Tabela) {
  const std::pair<std::string, std::string> casos[] = {
      {"localhost:7070", "localhost|7070"},
      {"127.0.0.1:0", "127.0.0.1|0"},
      {"[::1]:443", "::1|443"},
      {"[fe80::1%eth0]:80", "fe80::1%eth0|80"},
      {"[]:80", "|80"},
      {":80", "|80"},
      {"host:", "host|"},
      {":", "|"},
      {"host:http", "host|http"},
      {"", "missing port in address"},  // nothing to name, so no "address" prefix
      {"localhost", "address localhost: missing port in address"},
      {"::1:80", "address ::1:80: too many colons in address"},
      {"::1", "address ::1: too many colons in address"},
      {"[::1]", "address [::1]: missing port in address"},
      {"[::1:80", "address [::1:80: missing ']' in address"},
      {"[::1]x:80", "address [::1]x:80: missing port in address"},
      {"[::1]:80:90", "address [::1]:80:90: too many colons in address"},
      {"[a[b]:80", "address [a[b]:80: unexpected '[' in address"},
      {"[a]b]:80", "address [a]b]:80: missing port in address"},
      {"[a]:8]0", "address [a]:8]0: unexpected ']' in address"},
      {"a[b:80", "address a[b:80: unexpected '[' in address"},
      {"a]b:80", "address a]b:80: unexpected ']' in address"},
      {"host:8[0", "address host:8[0: unexpected '[' in address"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(separado(entrada), esperado) << entrada;
}

TEST(JuntarHostPorta, ColchetesSoParaIPv6EVoltaPeloSeparar) {
  struct Caso {
    std::string host, porta, texto;
  };
  const Caso casos[] = {
      {"127.0.0.1", "7070", "127.0.0.1:7070"},     {"::1", "443", "[::1]:443"},
      {"fe80::1%eth0", "80", "[fe80::1%eth0]:80"}, {"", "80", ":80"},
      {"exemplo.com", "", "exemplo.com:"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(base::juntarHostPorta(c.host, c.porta), c.texto);
    EXPECT_EQ(separado(c.texto), c.host + "|" + c.porta);
  }
}

TEST(LerPorta, SoDecimalAte65535) {
  struct Caso {
    std::string texto;
    int porta;  // -1: "invalid port <texto>"
  };
  const Caso casos[] = {{"0", 0},       {"7070", 7070}, {"65535", 65535}, {"00080", 80}, {"65536", -1},
                        {"000080", -1}, {"", -1},       {"+80", -1},      {"8a", -1},    {"99999", -1}};
  for (const auto& c : casos) {
    auto r = base::lerPorta(c.texto);
    if (c.porta < 0) {
      ASSERT_FALSE(r) << c.texto;
      EXPECT_EQ(r.error().texto, "invalid port " + c.texto);
    } else {
      ASSERT_TRUE(r) << c.texto << ": " << r.error().texto;
      EXPECT_EQ(*r, c.porta);
    }
  }
}

}  // namespace

#include "base/duracao.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace std::chrono;

TEST(TextoDuracao, UnidadesCompactas) {
  struct Caso {
    nanoseconds d;
    const char* texto;
  } casos[] = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {999ns, "999ns"},
      {1500ns, "1.5\u00b5s"},
      {999ms, "999ms"},
      {850ms, "850ms"},
      {1234567ns, "1.234567ms"},
      {1s, "1s"},
      {1234ms, "1.234s"},
      {1s + 1ns, "1.000000001s"},
      {59s, "59s"},
      {60s, "1m0s"},
      {62500ms, "1m2.5s"},
      {1h, "1h0m0s"},
      {2h + 1s, "2h0m1s"},
      {100h + 59min + 59s, "100h59m59s"},
      {-1500ms, "-1.5s"},
      {-850ms, "-850ms"},
      {nanoseconds(std::numeric_limits<std::int64_t>::max()), "2562047h47m16.854775807s"},
      {nanoseconds(std::numeric_limits<std::int64_t>::min()), "-2562047h47m16.854775808s"},
  };
  for (const auto& c : casos) EXPECT_EQ(base::textoDuracao(c.d), c.texto) << c.d.count();
}

TEST(TextoDuracaoMs, ArredondaAoMilissegundo) {
  struct Caso {
    nanoseconds d;
    const char* texto;
  } casos[] = {
      {0ns, "0s"},
      {499999ns, "0s"},
      {500000ns, "1ms"},  // halves go up
      {1234567ns, "1ms"},
      {999499999ns, "999ms"},
      {999500000ns, "1s"},
      {1234499999ns, "1.234s"},
      {1234500000ns, "1.235s"},
      {62500400000ns, "1m2.5s"},
      {3599999600000ns, "1h0m0s"},
      {-1500000ns, "-2ms"},  // halves go away from zero
      {-1499999ns, "-1ms"},
      {nanoseconds(std::numeric_limits<std::int64_t>::max()), "2562047h47m16.854775807s"},  // saturates
  };
  for (const auto& c : casos) EXPECT_EQ(base::textoDuracaoMs(c.d), c.texto) << c.d.count();
}

}  // namespace

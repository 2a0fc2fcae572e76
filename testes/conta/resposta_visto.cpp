// A computer's "visto" as a server may write it: only a JSON integer within 64 bits is a time.
// Anything else makes the reply malformed rather than being converted, which for a fraction or a
// number out of range was undefined (found by fuzz_conta with 1e300).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conta/conta.hpp"

TEST(Resposta, VistoSoInteiroDe64Bits) {
  struct Caso {
    const char* visto;
    bool aceito;
    std::int64_t valor;
  } casos[] = {
      {"0", true, 0},
      {"-1", true, -1},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"18446744073709551615", false, 0},
      {"1e300", false, 0},
      {"-1e300", false, 0},
      {"1.5", false, 0},
      {"1700000000.0", false, 0},
      {"1e3", false, 0},
      {"\"17\"", false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.visto);
    auto r = conta::lerResposta(std::string(R"({"dispositivos":[{"id":"1","visto":)") + c.visto + "}]}");
    ASSERT_EQ(bool(r), c.aceito);
    if (r) {
      ASSERT_EQ(r->Dispositivos.size(), 1u);
      EXPECT_EQ(r->Dispositivos[0].Visto, c.valor);
    } else {
      EXPECT_EQ(r.error().texto.rfind("resposta inválida do servidor: ", 0), 0u) << r.error().texto;
    }
  }
}

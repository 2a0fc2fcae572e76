#pragma once
// Windows has none of the small programs the Linux tests start (env, printf, sh): there the test
// program itself is started again as the child, with "--tq-filho" and what it is to do; it does
// it before any test runs and exits (windows_filho.cpp).
#ifdef _WIN32
#include <string>
#include <vector>

#include "plataforma/sistema.hpp"

namespace teste_plataforma {

// The child's command: "ecoar" writes each further argument and a line feed; "ambiente" writes its
// environment, one "NOME=valor" a line; "sair" writes its second argument to standard error and
// exits with its first as the code.
inline std::vector<std::string> comandoFilho(const std::string& modo, std::vector<std::string> argumentos = {}) {
  std::vector<std::string> c = {plataforma::caminhoExecutavel().value_or(""), "--tq-filho", modo};
  c.insert(c.end(), argumentos.begin(), argumentos.end());
  return c;
}

}  // namespace teste_plataforma
#endif

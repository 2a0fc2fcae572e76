#pragma once
// The command line of our tools, as Go programs treat theirs: "-h" prints the usage and ends
// with status 0; a malformed line prints the problem and the usage and ends with status 2. The
// tools take options only, so an argument left after them, or a "--" that could only introduce
// one, makes the line malformed too.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/flags.hpp"

namespace ferramentas {

// The problem, then the usage, on standard error; the status of a malformed line.
inline int linhaMalFormada(const base::Opcoes& opcoes, const std::string& problema) {
  std::fprintf(stderr, "%s\n%s", problema.c_str(), opcoes.uso().c_str());
  return 2;
}

// Parses the arguments (the program's name left out) into `opcoes`. The analysis is in `analise`;
// a status comes back when the program must end at once with it.
inline std::optional<int> lerLinha(base::Opcoes& opcoes, const std::vector<std::string>& argumentos,
                                   base::Opcoes::Analise& analise) {
  analise = opcoes.analisar(argumentos);
  if (analise.desfecho == base::Opcoes::Desfecho::Ajuda) {
    std::fputs(opcoes.uso().c_str(), stderr);
    return 0;
  }
  if (analise.desfecho == base::Opcoes::Desfecho::Erro) return linhaMalFormada(opcoes, analise.mensagem);
  if (!analise.resto.empty()) return linhaMalFormada(opcoes, "argumento inesperado: " + base::citar(analise.resto[0]));
  if (analise.separador) return linhaMalFormada(opcoes, "argumento inesperado: \"--\"");
  return std::nullopt;
}

// The same for main's argv.
inline std::optional<int> lerLinha(base::Opcoes& opcoes, int argc, char** argv, base::Opcoes::Analise& analise) {
  return lerLinha(opcoes, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), analise);
}

}  // namespace ferramentas

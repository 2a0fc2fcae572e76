// Time of one session-key derivation (PBKDF2-HMAC-SHA-256, 200000 iterations): the wait a user
// sees between connecting and the proof when the network is faster than the derivation.
// Usage: bench_derivacao [runs]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/duracao.hpp"
#include "seguranca/seguranca.hpp"

int main(int argc, char** argv) {
  int execucoes = argc > 1 ? std::atoi(argv[1]) : 5;
  if (execucoes < 1) execucoes = 1;

  std::vector<std::chrono::nanoseconds> tempos;
  unsigned acumulado = 0;  // keeps the result alive
  for (int i = 0; i < execucoes; ++i) {
    const auto inicio = std::chrono::steady_clock::now();
    const auto chave = seguranca::Chave("senha do computador", "123456789");
    tempos.push_back(std::chrono::steady_clock::now() - inicio);
    acumulado += chave[i % chave.size()];
  }
  std::sort(tempos.begin(), tempos.end());
  const auto mediana = tempos[tempos.size() / 2];
  std::printf("derivacao (PBKDF2-HMAC-SHA-256, %d iteracoes): %d execucoes, minimo %s, mediana %s, maximo %s\n",
              seguranca::IteracoesSenha, execucoes, base::textoDuracaoMs(tempos.front()).c_str(),
              base::textoDuracaoMs(mediana).c_str(), base::textoDuracaoMs(tempos.back()).c_str());
  return acumulado == 0xFFFFFFFFu ? 1 : 0;
}

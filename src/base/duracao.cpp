#include "base/duracao.hpp"

#include <cstdint>
#include <limits>

namespace base {

namespace {

// `v` with `casas` decimal places taken off as a fraction: appends ".ddd" without trailing
// zeros (nothing when the fraction is zero) and returns the integer part.
std::uint64_t fracao(std::string& saida, std::uint64_t v, int casas) {
  std::string digitos;
  bool algum = false;
  for (int i = 0; i < casas; ++i) {
    const auto d = static_cast<char>('0' + v % 10);
    algum = algum || d != '0';
    if (algum) digitos.insert(digitos.begin(), d);
    v /= 10;
  }
  if (algum) saida = "." + digitos + saida;
  return v;
}

}  // namespace

std::string textoDuracao(std::chrono::nanoseconds d) {
  const std::int64_t n = d.count();
  if (n == 0) return "0s";
  // Unsigned so that the most negative value has a magnitude too.
  std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string saida;
  if (u < 1000000000ULL) {
    // Under a second the unit shrinks so the figure keeps its digits: 850ms, 1.5µs, 12ns.
    const char* unidade;
    int casas;
    if (u < 1000ULL) {
      unidade = "ns";
      casas = 0;
    } else if (u < 1000000ULL) {
      unidade = "\u00b5s";
      casas = 3;
    } else {
      unidade = "ms";
      casas = 6;
    }
    saida = unidade;
    u = fracao(saida, u, casas);
    saida = std::to_string(u) + saida;
  } else {
    saida = "s";
    u = fracao(saida, u, 9);
    saida = std::to_string(u % 60) + saida;
    u /= 60;
    if (u > 0) {
      saida = std::to_string(u % 60) + "m" + saida;
      u /= 60;
      // Hours are the largest unit: days differ in length.
      if (u > 0) saida = std::to_string(u) + "h" + saida;
    }
  }
  if (n < 0) saida = "-" + saida;
  return saida;
}

std::string textoDuracaoMs(std::chrono::nanoseconds d) {
  // Halves round away from zero; a result beyond the range saturates instead of wrapping.
  constexpr std::int64_t ms = 1000000;
  const std::int64_t n = d.count();
  std::int64_t resto = n % ms;
  std::int64_t r;
  if (n >= 0) {
    if (resto * 2 < ms) {
      r = n - resto;
    } else if (n > std::numeric_limits<std::int64_t>::max() - (ms - resto)) {
      r = std::numeric_limits<std::int64_t>::max();
    } else {
      r = n + (ms - resto);
    }
  } else {
    resto = -resto;
    if (resto * 2 < ms) {
      r = n + resto;
    } else if (n < std::numeric_limits<std::int64_t>::min() + (ms - resto)) {
      r = std::numeric_limits<std::int64_t>::min();
    } else {
      r = n - (ms - resto);
    }
  }
  return textoDuracao(std::chrono::nanoseconds(r));
}

}  // namespace base

// The texts an option's value may take, read exactly as Go's strconv and time packages read
// them, so that a line a script passes to one of our programs means what it meant to the tools
// those scripts were written for.
#include <cstdint>
#include <limits>

#include "base/flags.hpp"

namespace base {
namespace {

bool digito(char c) { return c >= '0' && c <= '9'; }
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Go's rule for "_" in a number: only between digits, or between a base prefix and a digit.
bool sublinhadosNoLugar(std::string_view s) {
  char visto = '^';  // '^' start, '0' a digit or base prefix, '_' an underscore, '!' anything else
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hexa = false;
  std::size_t i = 0;
  if (s.size() >= 2 && s[0] == '0' && (minuscula(s[1]) == 'b' || minuscula(s[1]) == 'o' || minuscula(s[1]) == 'x')) {
    i = 2;
    visto = '0';
    hexa = minuscula(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    const char c = minuscula(s[i]);
    if (digito(c) || (hexa && c >= 'a' && c <= 'f')) {
      visto = '0';
      continue;
    }
    if (c == '_') {
      if (visto != '0') return false;
      visto = '_';
      continue;
    }
    if (visto == '_') return false;
    visto = '!';
  }
  return visto != '_';
}

// The unit's length in nanoseconds, 0 for an unknown unit.
std::uint64_t nanosegundosDe(std::string_view unidade) {
  struct Unidade {
    std::string_view nome;
    std::uint64_t ns;
  };
  static constexpr Unidade unidades[] = {
      {"ns", 1},         {"us", 1'000},        {"\u00b5s", 1'000},    {"\u03bcs", 1'000},
      {"ms", 1'000'000}, {"s", 1'000'000'000}, {"m", 60'000'000'000}, {"h", 3'600'000'000'000},
  };
  for (const auto& u : unidades)
    if (u.nome == unidade) return u.ns;
  return 0;
}

}  // namespace

bool lerBooleano(std::string_view s, bool& valor) {
  static constexpr std::string_view verdadeiros[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view falsos[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (auto v : verdadeiros) {
    if (s == v) {
      valor = true;
      return true;
    }
  }
  for (auto f : falsos) {
    if (s == f) {
      valor = false;
      return true;
    }
  }
  return false;
}

Resultado<int> lerInteiro(std::string_view s) {
  const auto sintaxe = [] { return falha("parse error"); };
  const auto faixa = [] { return falha("value out of range"); };
  bool negativo = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negativo = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return sintaxe();
  const std::string_view semSinal = s;
  std::uint64_t base = 10;
  if (s[0] == '0') {
    const char prefixo = s.size() >= 3 ? minuscula(s[1]) : '\0';
    base = prefixo == 'b' ? 2 : prefixo == 'o' ? 8 : prefixo == 'x' ? 16 : 8;
    s.remove_prefix(prefixo == 'b' || prefixo == 'o' || prefixo == 'x' ? 2 : 1);
  }

  // As ParseUint with 32 bits does it: the first overflow ends the reading.
  constexpr std::uint64_t maximo = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t corte = std::numeric_limits<std::uint64_t>::max() / base + 1;
  std::uint64_t n = 0;
  bool sublinhados = false;
  for (char c : s) {
    if (c == '_') {
      sublinhados = true;
      continue;
    }
    std::uint64_t d;
    if (digito(c))
      d = static_cast<std::uint64_t>(c - '0');
    else if (minuscula(c) >= 'a' && minuscula(c) <= 'z')
      d = static_cast<std::uint64_t>(minuscula(c) - 'a' + 10);
    else
      return sintaxe();
    if (d >= base) return sintaxe();
    if (n >= corte) return faixa();
    n *= base;
    const std::uint64_t n1 = n + d;
    if (n1 < n || n1 > maximo) return faixa();
    n = n1;
  }
  if (sublinhados && !sublinhadosNoLugar(semSinal)) return sintaxe();

  constexpr std::uint64_t limite = std::uint64_t{1} << 31;
  if (negativo ? n > limite : n >= limite) return faixa();
  return negativo ? static_cast<int>(-static_cast<std::int64_t>(n)) : static_cast<int>(n);
}

std::optional<std::chrono::nanoseconds> lerDuracao(std::string_view s) {
  constexpr std::uint64_t limite = std::uint64_t{1} << 63;  // the magnitude of the most negative value
  bool negativo = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negativo = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return std::nullopt;

  std::uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || digito(s[0]))) return std::nullopt;
    std::uint64_t inteiro = 0;
    std::size_t i = 0;
    for (; i < s.size() && digito(s[i]); ++i) {
      if (inteiro > limite / 10) return std::nullopt;
      inteiro = inteiro * 10 + static_cast<std::uint64_t>(s[i] - '0');
      if (inteiro > limite) return std::nullopt;
    }
    const bool antes = i > 0;
    s.remove_prefix(i);

    // The fraction stops gaining precision where it would overflow, without failing.
    std::uint64_t fracao = 0;
    double escala = 1;
    bool depois = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool cheia = false;
      std::size_t k = 0;
      for (; k < s.size() && digito(s[k]); ++k) {
        if (cheia) continue;
        if (fracao > (limite - 1) / 10) {
          cheia = true;
          continue;
        }
        const std::uint64_t y = fracao * 10 + static_cast<std::uint64_t>(s[k] - '0');
        if (y > limite) {
          cheia = true;
          continue;
        }
        fracao = y;
        escala *= 10;
      }
      depois = k > 0;
      s.remove_prefix(k);
    }
    if (!antes && !depois) return std::nullopt;

    std::size_t u = 0;
    while (u < s.size() && s[u] != '.' && !digito(s[u])) ++u;
    const std::uint64_t unidade = nanosegundosDe(s.substr(0, u));
    if (unidade == 0) return std::nullopt;
    s.remove_prefix(u);

    if (inteiro > limite / unidade) return std::nullopt;
    inteiro *= unidade;
    if (fracao > 0) {
      // A double is exact enough here: the largest unit, the hour, has 3.6e12 nanoseconds.
      inteiro += static_cast<std::uint64_t>(static_cast<double>(fracao) * (static_cast<double>(unidade) / escala));
      if (inteiro > limite) return std::nullopt;
    }
    total += inteiro;
    if (total > limite) return std::nullopt;
  }
  if (negativo) {
    if (total == limite) return std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::min());
    return std::chrono::nanoseconds(-static_cast<std::int64_t>(total));
  }
  if (total > limite - 1) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

}  // namespace base

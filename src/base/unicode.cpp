#include "base/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/unicode_tabela.hpp"

namespace base {

namespace {

// The run that holds `c`, if any: the last one starting at or before it.
template <typename Corrida>
const Corrida* corridaDe(std::span<const Corrida> tabela, char32_t c) {
  auto depois =
      std::upper_bound(tabela.begin(), tabela.end(), c, [](char32_t x, const Corrida& r) { return x < r.primeiro; });
  if (depois == tabela.begin()) return nullptr;
  const Corrida& r = *(depois - 1);
  return c <= r.ultimo ? &r : nullptr;
}

char32_t minuscula(char32_t c) {
  const tabela_unicode::Serie* s = corridaDe(tabela_unicode::minusculas, c);
  if (!s || (c - s->primeiro) % s->passo != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + s->delta);
}

bool continuacao(unsigned char b, unsigned char menor = 0x80, unsigned char maior = 0xBF) {
  return b >= menor && b <= maior;
}

}  // namespace

CodigoLido lerCodigo(std::string_view s) {
  if (s.empty()) return {substituto, 0};
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1};
  const CodigoLido erro{substituto, 1};

  // The second byte's range depends on the first: that is what rules out overlong forms,
  // surrogates (ED A0..BF) and values above U+10FFFF (F4 90.., F5..).
  std::size_t n;
  unsigned char menor = 0x80, maior = 0xBF;
  char32_t valor;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    n = 2;
    valor = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    n = 3;
    valor = c0 & 0x0F;
    if (c0 == 0xE0) menor = 0xA0;
    if (c0 == 0xED) maior = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    n = 4;
    valor = c0 & 0x07;
    if (c0 == 0xF0) menor = 0x90;
    if (c0 == 0xF4) maior = 0x8F;
  } else {
    return erro;
  }
  if (s.size() < n) return erro;
  if (!continuacao(b(1), menor, maior)) return erro;
  valor = (valor << 6) | (b(1) & 0x3F);
  for (std::size_t i = 2; i < n; ++i) {
    if (!continuacao(b(i))) return erro;
    valor = (valor << 6) | (b(i) & 0x3F);
  }
  return {valor, n};
}

void escreverCodigo(std::string& saida, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = substituto;
  if (c < 0x80) {
    saida.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    saida.push_back(static_cast<char>(0xC0 | (c >> 6)));
    saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    saida.push_back(static_cast<char>(0xE0 | (c >> 12)));
    saida.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    saida.push_back(static_cast<char>(0xF0 | (c >> 18)));
    saida.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    saida.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The White_Space property, not u_isspace: u_isspace also takes U+001C..U+001F and leaves
// out NEL (U+0085), while White_Space is exactly the set the account service trims.
bool eEspacoUnicode(char32_t c) { return corridaDe(tabela_unicode::espacos, c) != nullptr; }

std::string aparar(std::string_view s) {
  // One forward pass: backing up over UTF-8 is where trimming code usually goes wrong.
  std::size_t inicio = s.size(), fim = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto [c, largura] = lerCodigo(s.substr(i));
    const bool invalido = c == substituto && largura == 1;  // never white space
    if (invalido || !eEspacoUnicode(c)) {
      if (inicio == s.size()) inicio = i;
      fim = i + largura;
    }
    i += largura;
  }
  if (inicio >= fim) return {};
  return std::string(s.substr(inicio, fim - inicio));
}

std::string minusculas(std::string_view s) {
  std::string saida;
  saida.reserve(s.size());
  while (!s.empty()) {
    auto [c, largura] = lerCodigo(s);
    s.remove_prefix(largura);
    if (c == substituto) {
      escreverCodigo(saida, c);
      continue;
    }
    escreverCodigo(saida, minuscula(c));
  }
  return saida;
}

bool utf8Valido(std::string_view s) {
  while (!s.empty()) {
    auto [c, largura] = lerCodigo(s);
    // U+FFFD itself is valid when written out in full (three bytes).
    if (c == substituto && largura == 1) return false;
    s.remove_prefix(largura);
  }
  return true;
}

std::string utf8Corrigido(std::string_view s) {
  if (utf8Valido(s)) return std::string(s);
  std::string saida;
  saida.reserve(s.size() + 8);
  while (!s.empty()) {
    auto [c, largura] = lerCodigo(s);
    if (c == substituto && largura == 1) {
      escreverCodigo(saida, substituto);
    } else {
      saida.append(s.substr(0, largura));
    }
    s.remove_prefix(largura);
  }
  return saida;
}

std::size_t contarCodigos(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(lerCodigo(s).largura);
    ++n;
  }
  return n;
}

std::u16string paraUtf16(std::string_view s) {
  std::u16string saida;
  saida.reserve(s.size());
  while (!s.empty()) {
    auto [c, largura] = lerCodigo(s);
    s.remove_prefix(largura);
    if (c < 0x10000) {
      saida.push_back(static_cast<char16_t>(c));
    } else {
      c -= 0x10000;
      saida.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      saida.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return saida;
}

std::string deUtf16(std::u16string_view s) {
  std::string saida;
  saida.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    escreverCodigo(saida, c);  // a lone surrogate comes out as U+FFFD
  }
  return saida;
}

}  // namespace base

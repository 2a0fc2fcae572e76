#include "base/flags.hpp"

#include <cstdio>

namespace base {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t sequenciaUtf8(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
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

std::string citar(std::string_view s) {
  std::string r = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      if (std::size_t n = sequenciaUtf8(s, i)) {
        r.append(s.substr(i, n));
        i += n;
        continue;
      }
    }
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\a': r += "\\a"; break;
      case '\b': r += "\\b"; break;
      case '\f': r += "\\f"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      case '\v': r += "\\v"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char esc[5];
          std::snprintf(esc, sizeof esc, "\\x%02x", c);
          r += esc;
        } else {
          r += static_cast<char>(c);
        }
    }
    ++i;
  }
  return r + "\"";
}

Opcoes::Opcoes(std::string programa) : programa_(std::move(programa)) {}

Opcoes::Opcao* Opcoes::achar(std::string_view nome) {
  for (auto& o : opcoes_)
    if (o->nome == nome) return o.get();
  return nullptr;
}

std::string& Opcoes::texto(std::string nome, std::string padrao, std::string ajuda) {
  if (auto* o = achar(nome); o && std::holds_alternative<std::string>(o->valor))
    return std::get<std::string>(o->valor);
  auto o = std::make_unique<Opcao>();
  o->nome = std::move(nome);
  o->ajuda = std::move(ajuda);
  o->padraoTexto = padrao.empty() ? std::string() : citar(padrao);
  o->valor = std::move(padrao);
  opcoes_.push_back(std::move(o));
  return std::get<std::string>(opcoes_.back()->valor);
}

bool& Opcoes::booleano(std::string nome, bool padrao, std::string ajuda) {
  if (auto* o = achar(nome); o && std::holds_alternative<bool>(o->valor))
    return std::get<bool>(o->valor);
  auto o = std::make_unique<Opcao>();
  o->nome = std::move(nome);
  o->ajuda = std::move(ajuda);
  o->padraoTexto = padrao ? "true" : "";
  o->valor = padrao;
  opcoes_.push_back(std::move(o));
  return std::get<bool>(opcoes_.back()->valor);
}

Opcoes::Analise Opcoes::analisar(std::span<const std::string> argumentos) {
  Analise a;
  auto erro = [&](std::string m) {
    a.desfecho = Desfecho::Erro;
    a.mensagem = std::move(m);
    return a;
  };
  std::size_t i = 0;
  while (i < argumentos.size()) {
    std::string_view s = argumentos[i];
    if (s.size() < 2 || s[0] != '-') break;  // "-" alone is an argument, as is anything undashed
    std::size_t tracos = 1;
    if (s[1] == '-') {
      tracos = 2;
      if (s.size() == 2) {  // "--" ends the options and is consumed
        ++i;
        break;
      }
    }
    std::string_view nome = s.substr(tracos);
    if (nome.empty() || nome[0] == '-' || nome[0] == '=')
      return erro("bad flag syntax: " + std::string(s));
    ++i;

    bool temValor = false;
    std::string_view valor;
    // An equals sign in first place is part of no name; it was refused above.
    if (auto igual = nome.find('=', 1); igual != std::string_view::npos) {
      valor = nome.substr(igual + 1);
      nome = nome.substr(0, igual);
      temValor = true;
    }

    Opcao* o = achar(nome);
    if (!o) {
      if (nome == "help" || nome == "h") {
        a.desfecho = Desfecho::Ajuda;
        return a;
      }
      return erro("flag provided but not defined: -" + std::string(nome));
    }

    if (auto* b = std::get_if<bool>(&o->valor)) {
      if (!temValor) {
        *b = true;
      } else if (!lerBooleano(valor, *b)) {
        return erro("invalid boolean value " + citar(valor) + " for -" + std::string(nome) +
                    ": parse error");
      }
    } else {
      if (!temValor) {
        if (i == argumentos.size()) return erro("flag needs an argument: -" + std::string(nome));
        valor = argumentos[i++];
      }
      std::get<std::string>(o->valor) = std::string(valor);
    }
  }
  a.resto.assign(argumentos.begin() + static_cast<std::ptrdiff_t>(i), argumentos.end());
  return a;
}

std::string Opcoes::uso() const {
  std::string r = "Usage of " + programa_ + ":\n";
  for (const auto& o : opcoes_) {
    std::string linha = "  -" + o->nome;
    if (std::holds_alternative<std::string>(o->valor)) linha += " string";
    // A one-letter switch keeps its help on the same line, as Go's listing does.
    linha += linha.size() <= 4 ? "\t" : "\n    \t";
    for (char c : o->ajuda) {
      if (c == '\n')
        linha += "\n    \t";
      else
        linha += c;
    }
    if (!o->padraoTexto.empty()) linha += " (default " + o->padraoTexto + ")";
    r += linha + "\n";
  }
  return r;
}

}  // namespace base

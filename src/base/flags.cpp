#include "base/flags.hpp"

#include <cstdio>
#include <type_traits>

#include "base/duracao.hpp"
#include "base/unicode.hpp"

namespace base {

std::string citar(std::string_view s) {
  std::string r = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // A valid sequence is kept as it is; an invalid byte is one of width one.
      if (std::size_t n = lerCodigo(s.substr(i)).largura; n > 1) {
        r.append(s.substr(i, n));
        i += n;
        continue;
      }
    }
    switch (c) {
      case '"':
        r += "\\\"";
        break;
      case '\\':
        r += "\\\\";
        break;
      case '\a':
        r += "\\a";
        break;
      case '\b':
        r += "\\b";
        break;
      case '\f':
        r += "\\f";
        break;
      case '\n':
        r += "\\n";
        break;
      case '\r':
        r += "\\r";
        break;
      case '\t':
        r += "\\t";
        break;
      case '\v':
        r += "\\v";
        break;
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

template <class T>
T& Opcoes::declarar(std::string nome, T padrao, std::string ajuda, std::string padraoTexto) {
  if (auto* o = achar(nome); o && std::holds_alternative<T>(o->valor)) return std::get<T>(o->valor);
  auto o = std::make_unique<Opcao>();
  o->nome = std::move(nome);
  o->ajuda = std::move(ajuda);
  o->padraoTexto = std::move(padraoTexto);
  o->valor = std::move(padrao);
  opcoes_.push_back(std::move(o));
  return std::get<T>(opcoes_.back()->valor);
}

// Go leaves a zero default out of the listing: "", false, 0, 0s.
std::string& Opcoes::texto(std::string nome, std::string padrao, std::string ajuda) {
  std::string nota = padrao.empty() ? std::string() : citar(padrao);
  return declarar(std::move(nome), std::move(padrao), std::move(ajuda), std::move(nota));
}

bool& Opcoes::booleano(std::string nome, bool padrao, std::string ajuda) {
  return declarar(std::move(nome), padrao, std::move(ajuda), padrao ? "true" : "");
}

int& Opcoes::inteiro(std::string nome, int padrao, std::string ajuda) {
  return declarar(std::move(nome), padrao, std::move(ajuda), padrao ? std::to_string(padrao) : "");
}

std::chrono::nanoseconds& Opcoes::duracao(std::string nome, std::chrono::nanoseconds padrao, std::string ajuda) {
  std::string nota = padrao.count() ? textoDuracao(padrao) : std::string();
  return declarar(std::move(nome), padrao, std::move(ajuda), std::move(nota));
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
        a.separador = true;
        ++i;
        break;
      }
    }
    std::string_view nome = s.substr(tracos);
    if (nome.empty() || nome[0] == '-' || nome[0] == '=') return erro("bad flag syntax: " + std::string(s));
    const std::size_t inicio = i++;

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
        return erro("invalid boolean value " + citar(valor) + " for -" + std::string(nome) + ": parse error");
      }
    } else {
      if (!temValor) {
        if (i == argumentos.size()) return erro("flag needs an argument: -" + std::string(nome));
        valor = argumentos[i++];
      }
      // Go names the cause after the value: "parse error" or "value out of range".
      std::string causa;
      std::visit(
          [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
              v = std::string(valor);
            } else if constexpr (std::is_same_v<T, int>) {
              if (auto n = lerInteiro(valor))
                v = *n;
              else
                causa = n.error().texto;
            } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
              if (auto d = lerDuracao(valor))
                v = *d;
              else
                causa = "parse error";
            }
          },
          o->valor);
      if (!causa.empty())
        return erro("invalid value " + citar(valor) + " for flag -" + std::string(nome) + ": " + causa);
    }
    a.dadas.push_back({o->nome,
                       std::vector<std::string>(argumentos.begin() + static_cast<std::ptrdiff_t>(inicio),
                                                argumentos.begin() + static_cast<std::ptrdiff_t>(i)),
                       inicio});
  }
  a.resto.assign(argumentos.begin() + static_cast<std::ptrdiff_t>(i), argumentos.end());
  return a;
}

std::string Opcoes::uso() const {
  std::string r = "Usage of " + programa_ + ":\n";
  for (const auto& o : opcoes_) {
    std::string linha = "  -" + o->nome;
    linha += std::visit(
        [](const auto& v) -> std::string_view {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) return " string";
          if constexpr (std::is_same_v<T, int>) return " int";
          if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) return " duration";
          return "";  // a switch takes no value
        },
        o->valor);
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

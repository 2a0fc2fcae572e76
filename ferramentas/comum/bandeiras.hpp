#pragma once
// Command-line flags in the Go style shared by our server and agent: "-nome valor", "-nome=valor",
// "--nome", booleans alone or "-nome=false"; "-h" prints the usage and ends with 0, a malformed
// line prints the problem and the usage and ends with 2.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferramentas {

// "720h", "1m30s", "250ms", "2.5s"; nothing else.
inline std::optional<std::chrono::nanoseconds> lerDuracao(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (s == "0") return std::chrono::nanoseconds(0);
  double total = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t ini = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
    if (i == ini) return std::nullopt;
    double v = std::strtod(std::string(s.substr(ini, i - ini)).c_str(), nullptr);
    std::size_t u = i;
    while (i < s.size() && !((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
    std::string_view unidade = s.substr(u, i - u);
    double fator;
    if (unidade == "h") fator = 3600e9;
    else if (unidade == "m") fator = 60e9;
    else if (unidade == "s") fator = 1e9;
    else if (unidade == "ms") fator = 1e6;
    else if (unidade == "us") fator = 1e3;
    else if (unidade == "ns") fator = 1;
    else return std::nullopt;
    total += v * fator;
  }
  return std::chrono::nanoseconds(static_cast<long long>(total));
}

class Bandeiras {
 public:
  explicit Bandeiras(std::string programa) : programa_(std::move(programa)) {}

  void texto(const char* nome, std::string* destino, const char* ajuda) {
    adicionar(nome, ajuda, false, "\"" + *destino + "\"", [destino](std::string_view v) {
      *destino = std::string(v);
      return true;
    });
  }
  void inteiro(const char* nome, int* destino, const char* ajuda) {
    adicionar(nome, ajuda, false, std::to_string(*destino), [destino](std::string_view v) {
      std::string s(v);
      char* fim = nullptr;
      long n = std::strtol(s.c_str(), &fim, 10);
      if (s.empty() || *fim != '\0' || n < -2147483647L || n > 2147483647L) return false;
      *destino = static_cast<int>(n);
      return true;
    });
  }
  void logico(const char* nome, bool* destino, const char* ajuda) {
    adicionar(nome, ajuda, true, *destino ? "true" : "false", [destino](std::string_view v) {
      if (v == "true" || v == "1" || v == "t" || v == "TRUE" || v == "True") *destino = true;
      else if (v == "false" || v == "0" || v == "f" || v == "FALSE" || v == "False") *destino = false;
      else return false;
      return true;
    });
  }
  void duracao(const char* nome, std::chrono::nanoseconds* destino, const char* ajuda) {
    adicionar(nome, ajuda, false, std::to_string(destino->count() / 1000000) + "ms",
              [destino](std::string_view v) {
                auto d = lerDuracao(v);
                if (!d) return false;
                *destino = *d;
                return true;
              });
  }

  // Parses argv; ends the process on -h (0) or on an error (2). Returns the positional arguments.
  std::vector<std::string> analisar(int argc, char** argv) {
    std::vector<std::string> resto;
    for (int i = 1; i < argc; ++i) {
      std::string_view a = argv[i];
      if (a.size() < 2 || a[0] != '-') {
        for (; i < argc; ++i) resto.emplace_back(argv[i]);
        break;
      }
      if (a == "--") {
        for (++i; i < argc; ++i) resto.emplace_back(argv[i]);
        break;
      }
      a.remove_prefix(a[1] == '-' ? 2 : 1);
      std::string_view nome = a, valor;
      bool temValor = false;
      if (auto p = a.find('='); p != std::string_view::npos) {
        nome = a.substr(0, p);
        valor = a.substr(p + 1);
        temValor = true;
      }
      if (nome == "h" || nome == "help") {
        uso();
        std::exit(0);
      }
      const Def* d = achar(nome);
      if (!d) falhar("flag provided but not defined: -" + std::string(nome));
      if (!temValor) {
        if (d->logico) {
          valor = "true";
        } else {
          if (i + 1 >= argc) falhar("flag needs an argument: -" + std::string(nome));
          valor = argv[++i];
        }
      }
      if (!d->definir(valor))
        falhar("invalid value \"" + std::string(valor) + "\" for flag -" + std::string(nome));
    }
    return resto;
  }

  void uso() const {
    std::fprintf(stderr, "Usage of %s:\n", programa_.c_str());
    for (const auto& d : defs_) {
      std::fprintf(stderr, "  -%s%s\n    \t%s (default %s)\n", d.nome.c_str(), d.logico ? "" : " valor",
                   d.ajuda.c_str(), d.padrao.c_str());
    }
  }

 private:
  struct Def {
    std::string nome, ajuda, padrao;
    bool logico;
    std::function<bool(std::string_view)> definir;
  };
  void adicionar(const char* nome, const char* ajuda, bool logico, std::string padrao,
                 std::function<bool(std::string_view)> f) {
    defs_.push_back({nome, ajuda, std::move(padrao), logico, std::move(f)});
  }
  const Def* achar(std::string_view nome) const {
    for (const auto& d : defs_)
      if (d.nome == nome) return &d;
    return nullptr;
  }
  [[noreturn]] void falhar(const std::string& msg) const {
    std::fprintf(stderr, "%s\n", msg.c_str());
    uso();
    std::exit(2);
  }

  std::string programa_;
  std::vector<Def> defs_;
};

}  // namespace ferramentas

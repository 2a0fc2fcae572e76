#pragma once
// Command-line options with the conventions of Go's flag package, which scripts around the
// viewer, the server and the agent already rely on: one or two leading dashes, "-x=v" or "-x v",
// switches turned on by their name alone or set with "=true"/"=false", parsing stops at the first
// non-option or after "--", Go's own messages for a malformed line. The parser never exits the
// process; the caller acts on the outcome.
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/erro.hpp"

namespace base {

class Opcoes {
 public:
  // `programa` names the program in the usage listing ("Usage of programa:").
  explicit Opcoes(std::string programa);
  Opcoes(const Opcoes&) = delete;
  Opcoes& operator=(const Opcoes&) = delete;

  // Declares an option; the reference stays valid as long as this object and holds the value
  // after analisar(). Declaring a name twice replaces nothing: the first declaration stands.
  std::string& texto(std::string nome, std::string padrao, std::string ajuda);
  bool& booleano(std::string nome, bool padrao, std::string ajuda);
  // Read as lerInteiro reads it.
  int& inteiro(std::string nome, int padrao, std::string ajuda);
  // Read as lerDuracao reads it.
  std::chrono::nanoseconds& duracao(std::string nome, std::chrono::nanoseconds padrao, std::string ajuda);

  enum class Desfecho {
    Seguir,  // parsed; the options hold their values
    Ajuda,   // -h or -help: show uso(), exit status 0
    Erro,    // malformed: show mensagem and uso(), exit status 2
  };
  // One option as the line gave it.
  struct Ocorrencia {
    std::string nome;
    std::vector<std::string> argumentos;  // the one or two arguments that spelled it, as written
    std::size_t posicao = 0;              // where the first of them is in what analisar() was given
  };
  struct Analise {
    Desfecho desfecho = Desfecho::Seguir;
    std::string mensagem;            // the parser's message when desfecho is Erro
    std::vector<Ocorrencia> dadas;   // the options in the order given, repeats included
    bool separador = false;          // a "--" ended the options; it is in neither list
    std::vector<std::string> resto;  // arguments after the options
  };
  // `argumentos` are those after the program name.
  Analise analisar(std::span<const std::string> argumentos);

  // "Usage of programa:" and each option in declaration order with its help text.
  std::string uso() const;

 private:
  using Valor = std::variant<std::string, bool, int, std::chrono::nanoseconds>;
  struct Opcao {
    std::string nome;
    std::string ajuda;
    Valor valor;
    std::string padraoTexto;  // for the "(default ...)" note; empty for a zero default
  };
  Opcao* achar(std::string_view nome);
  template <class T>
  T& declarar(std::string nome, T padrao, std::string ajuda, std::string padraoTexto);

  std::string programa_;
  std::vector<std::unique_ptr<Opcao>> opcoes_;  // unique_ptr: references handed out stay put
};

// Go's strconv.ParseBool: 1 t T TRUE true True, 0 f F FALSE false False.
bool lerBooleano(std::string_view s, bool& valor);
// Go's strconv.ParseInt(s, 0, 32): an optional sign, then decimal, or hexadecimal after "0x",
// octal after "0o" or a bare leading "0", binary after "0b"; "_" only between digits. The error
// text is the flag package's: "parse error" or "value out of range".
[[nodiscard]] Resultado<int> lerInteiro(std::string_view s);
// Go's time.ParseDuration: an optional sign and decimal numbers each with a unit (ns, us, µs, ms,
// s, m, h), "1h30m", "1.5s", "-250ms"; "0" alone needs no unit. Nothing on a malformed text or
// one beyond the range of nanoseconds.
std::optional<std::chrono::nanoseconds> lerDuracao(std::string_view s);
// Go's %q of a text: double quotes, escapes for quotes, backslashes and non-printable bytes.
std::string citar(std::string_view s);

}  // namespace base

#pragma once
// Command-line options with the conventions of Go's flag package, which scripts around the
// viewer already rely on: one or two leading dashes, "-x=v" or "-x v", switches turned on by
// their name alone or set with "=true"/"=false", parsing stops at the first non-option or
// after "--". The parser never exits the process; the caller acts on the outcome.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

  enum class Desfecho {
    Seguir,  // parsed; the options hold their values
    Ajuda,   // -h or -help: show uso(), exit status 0
    Erro,    // malformed: show mensagem and uso(), exit status 2
  };
  struct Analise {
    Desfecho desfecho = Desfecho::Seguir;
    std::string mensagem;            // the parser's message when desfecho is Erro
    std::vector<std::string> resto;  // arguments after the options
  };
  // `argumentos` are those after the program name.
  Analise analisar(std::span<const std::string> argumentos);

  // "Usage of programa:" and each option in declaration order with its help text.
  std::string uso() const;

 private:
  struct Opcao {
    std::string nome;
    std::string ajuda;
    std::variant<std::string, bool> valor;
    std::string padraoTexto;  // for the "(default ...)" note
  };
  Opcao* achar(std::string_view nome);

  std::string programa_;
  std::vector<std::unique_ptr<Opcao>> opcoes_;  // unique_ptr: references handed out stay put
};

// Go's strconv.ParseBool: 1 t T TRUE true True, 0 f F FALSE false False.
bool lerBooleano(std::string_view s, bool& valor);
// Go's %q of a text: double quotes, escapes for quotes, backslashes and non-printable bytes.
std::string citar(std::string_view s);

}  // namespace base

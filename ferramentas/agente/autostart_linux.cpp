#include "autostart.hpp"

#include <cstdlib>
#include <string_view>

#include "plataforma/arquivos.hpp"
#include "plataforma/pastas.hpp"

namespace agente {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view reservados = " \t\n\"'\\><~|&;$*?#()`";

std::string argumentoExec(const std::string& a) {
  std::string r;
  const bool aspas = a.empty() || a.find_first_of(reservados) != std::string::npos;
  if (aspas) r += '"';
  for (char c : a) {
    if (c == '%') {
      r += "%%";  // field codes start with %
      continue;
    }
    if (aspas && (c == '"' || c == '`' || c == '$' || c == '\\')) r += '\\';
    r += c;
  }
  if (aspas) r += '"';
  return r;
}

// A desktop file's values are strings whose own escapes are undone before the Exec quoting is.
std::string valorDeString(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '\\':
        r += "\\\\";
        break;
      case '\n':
        r += "\\n";
        break;
      case '\t':
        r += "\\t";
        break;
      case '\r':
        r += "\\r";
        break;
      default:
        r += c;
    }
  }
  return r;
}

}  // namespace

std::string linhaExec(const std::vector<std::string>& argumentos) {
  std::string linha;
  for (const auto& a : argumentos) {
    if (!linha.empty()) linha += ' ';
    linha += argumentoExec(a);
  }
  return valorDeString(linha);
}

std::string entradaAutostart(const std::vector<std::string>& argumentos) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tavel Quimora (acesso a este computador)\n"
         "Exec=" +
         linhaExec(argumentos) +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string caminhoAutostart() {
  const std::string pasta = plataforma::pastaConfiguracao();
  return pasta.empty() ? "" : pasta + "/autostart/tavelquimora-agente.desktop";
}

base::Vazio escreverAutostart(const std::vector<std::string>& argumentos) {
  const std::string caminho = caminhoAutostart();
  if (caminho.empty()) return base::falha("sem pasta de configuração para o início automático");
  // The autostart folder is the desktop's, shared with other programs: not ours to judge.
  return plataforma::escreverPrivado(caminho, entradaAutostart(argumentos), plataforma::Pasta::comum);
}

}  // namespace agente

#include "plataforma/windows/linha_de_comando.hpp"

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma::windows {

std::wstring citarArgumento(std::wstring_view a) {
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(a);
  std::wstring r = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t barras = 0;
    while (i < a.size() && a[i] == L'\\') {
      ++barras;
      ++i;
    }
    if (i == a.size()) {
      // Before the closing quote: every backslash doubled, so none escapes it.
      r.append(barras * 2, L'\\');
      break;
    }
    if (a[i] == L'"') {
      r.append(barras * 2 + 1, L'\\');
      r.push_back(L'"');
    } else {
      // Backslashes not followed by a quote are read as they are.
      r.append(barras, L'\\');
      r.push_back(a[i]);
    }
  }
  r.push_back(L'"');
  return r;
}

base::Resultado<std::wstring> linhaDeComando(const std::vector<std::string>& argumentos) {
  if (argumentos.empty()) return base::falha("exec: no command");
  for (const auto& a : argumentos)
    if (a.find('\0') != std::string::npos) return base::falha("exec: argument with a zero byte");
  const std::string& programa = argumentos[0];
  if (programa.find('"') != std::string::npos)
    return base::falha("exec: \"" + programa + "\": a program name cannot hold a quote");
  std::wstring linha = largo(programa);
  if (linha.empty() || linha.find_first_of(L" \t") != std::wstring::npos) linha = L"\"" + linha + L"\"";
  for (std::size_t i = 1; i < argumentos.size(); ++i) {
    linha.push_back(L' ');
    linha += citarArgumento(largo(argumentos[i]));
  }
  return linha;
}

}  // namespace plataforma::windows

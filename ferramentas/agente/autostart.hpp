#pragma once
// Starting again at sign-in: once access is turned on, the agent starts again whenever the user
// logs in. Linux: the desktop's autostart entry; Windows: a value under the user's Run key. Both
// name the program and its arguments as a vector in their own quoting, never as a shell line.
#include <string>
#include <vector>

#include "base/erro.hpp"

namespace agente {

#ifdef _WIN32
// The Run key (HKEY_CURRENT_USER) and our value's name in it.
inline constexpr const wchar_t* chaveRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* valorRunAgente = L"TavelQuimoraAgente";
// The value's command line: the program always in quotes (a path with a space left bare would be
// read as a shorter program name), its arguments quoted as CommandLineToArgvW reads them back.
[[nodiscard]] base::Resultado<std::wstring> linhaRun(const std::vector<std::string>& argumentos);
#else
// The value of an Exec key that runs argumentos[0] with the rest as its arguments.
std::string linhaExec(const std::vector<std::string>& argumentos);
// The whole entry file.
std::string entradaAutostart(const std::vector<std::string>& argumentos);
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart); empty when neither is set.
std::string caminhoAutostart();
#endif
// Writes (or replaces) the entry that runs argumentos[0] with the rest as its arguments.
[[nodiscard]] base::Vazio escreverAutostart(const std::vector<std::string>& argumentos);

}  // namespace agente

#pragma once
// Where the local agent program lives and what it is called.
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

// The agent's executable file name, which is also its process name.
#ifdef _WIN32
inline constexpr std::string_view nomeAgente = "agente.exe";
#else
inline constexpr std::string_view nomeAgente = "agente";
#endif

// What the panel says once access is on: when the agent comes back by itself.
#ifdef _WIN32
inline constexpr std::string_view textoAcessoLigado = "Acesso ligado. Ele volta sozinho quando o Windows iniciar.";
#else
inline constexpr std::string_view textoAcessoLigado =
    "Acesso ligado. Ele volta sozinho quando você entrar no computador.";
#endif

// True when `caminho` names an existing file that is not a folder.
bool existeArquivo(const std::string& caminho);

// The folders the agent is looked for in, in order: the running executable's folder, then
// "TavelQuimora" in the local data folder. Folders that cannot be determined are left out.
std::vector<std::string> pastasAgente();
// Full path of the first `nomeAgente` file in `pastas`; empty when there is none.
std::string acharAgente(const std::vector<std::string>& pastas = pastasAgente());

}  // namespace plataforma

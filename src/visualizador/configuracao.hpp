#pragma once
// The viewer settings file, visualizador.json: the server pins (address text → certificate
// fingerprint, first one seen wins) and the "_servidor" entry chosen in the panel.
#include <functional>
#include <map>
#include <string>

#include "base/erro.hpp"

namespace visualizador {

using Impressoes = std::map<std::string, std::string>;

inline constexpr const char* chaveServidor = "_servidor";

// Empty when the configuration folder cannot be determined.
std::string caminhoImpressoes();
// A missing, unreadable or damaged file yields what could be decoded, at worst an empty map.
Impressoes carregarImpressoes();
// Writes the whole map.
[[nodiscard]] base::Vazio salvarImpressoes(const Impressoes& mapa);
// The text the file holds for `mapa`: two-space indentation, keys in byte order, no final line feed.
std::string textoImpressoes(const Impressoes& mapa);
// The map a file's text decodes to: the text members of a JSON object, everything else ignored.
Impressoes lerImpressoes(std::string_view texto);

// Reloads the file each time.
std::string impressaoDe(const std::string& servidor);
// A routine that stores a fingerprint for `servidor`, reloading the file just before it writes
// so entries other processes added meanwhile are kept. A pin already stored is never replaced. A
// pin that cannot be written is logged, once per process, and otherwise let go.
std::function<void(const std::string&)> aprenderImpressao(std::string servidor);

// What keeps the settings files (this one, the saved login, the agent's) from being trusted, and
// how to put it right; empty when they may be. Files that are not trusted are read as missing.
std::string problemaConfiguracao();

// The "_servidor" entry when not empty, else the build-time default.
std::string servidorAtual();
// Stores `servidor` as the choice, or removes the choice when it is empty or the default.
[[nodiscard]] base::Vazio definirServidor(const std::string& servidor);

}  // namespace visualizador

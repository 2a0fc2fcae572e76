#pragma once
// Small file helpers of the server: whole-file reads and private writes.
#include <string>

#include "base/erro.hpp"

namespace servidor {

[[nodiscard]] base::Resultado<std::string> lerArquivo(const std::string& caminho);
// Writes through a temporary file and a rename, mode 0600, so that a crash never leaves half a key.
[[nodiscard]] base::Vazio gravarPrivado(const std::string& caminho, const std::string& conteudo);
// Creates the folder (and its parents) with mode 0700 when missing.
[[nodiscard]] base::Vazio criarPasta(const std::string& caminho);

}  // namespace servidor

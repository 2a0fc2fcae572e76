#pragma once
// Whole-file reads and private writes for the small settings files.
#include <string>
#include <string_view>

#include "base/erro.hpp"

namespace plataforma {

// The whole file; files larger than `limite` bytes are refused rather than read.
[[nodiscard]] base::Resultado<std::string> lerArquivo(const std::string& caminho, std::size_t limite = 1 << 20);

// Creates the file's folder and any missing parent (0700), then replaces the file with
// `conteudo` (0600). The new content is written beside it and renamed over it, so that a reader
// in another process sees either the old file or the new one, never a partial write.
[[nodiscard]] base::Vazio escreverPrivado(const std::string& caminho, std::string_view conteudo);

// Creates `pasta` and any missing parent with owner-only permissions.
[[nodiscard]] base::Vazio criarPastaPrivada(const std::string& pasta);

}  // namespace plataforma

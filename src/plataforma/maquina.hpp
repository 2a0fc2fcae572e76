#pragma once
// The computer's own identifier, as the operating system keeps it.
#include <string>
#include <vector>

namespace plataforma {

// The machine GUID text as stored (untrimmed up to its first NUL byte), or empty when it cannot be
// read. Read afresh at every call.
std::string guidMaquina();

// The files guidMaquina() tries, in order; the first that holds a value wins. Tests point these
// elsewhere to play another computer.
std::vector<std::string> arquivosMaquina();
void definirArquivosMaquina(std::vector<std::string> caminhos);

}  // namespace plataforma

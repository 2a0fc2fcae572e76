#pragma once
#include <string>

namespace plataforma {

// A modal error box without owner, captioned "Tavel Quimora", returning once dismissed. Where no
// display can be opened it shows nothing and returns at once: the caller's log line stands alone.
void erroJanela(const std::string& texto);

}  // namespace plataforma

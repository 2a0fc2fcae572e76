#pragma once
// The standard log: one line per event on stderr, "2006/01/02 15:04:05 message" in local time.
#include <string>

namespace base {

void registrar(const std::string& mensagem);

}  // namespace base

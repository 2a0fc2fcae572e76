#pragma once
// A Windows program gets one command line, not an argument vector: the vector is written into one
// so that the C runtime's parser (and CommandLineToArgvW) reads the same vector back.
#include <string>
#include <string_view>
#include <vector>

#include "base/erro.hpp"

namespace plataforma::windows {

// One argument after the first as the parser reads it back: left as it is when it has no space,
// tab, line break or quote and is not empty; otherwise in quotes, with each quote escaped and the
// backslashes before a quote (or before the closing one) doubled.
std::wstring citarArgumento(std::wstring_view argumento);

// The whole command line. The first argument, the program, is read by other rules (up to the
// next space, or between quotes, with no escapes at all): it is quoted when it has a space or a
// tab or is empty, and one with a quote in it cannot be passed and is refused. An argument with a
// zero byte in it is refused too.
[[nodiscard]] base::Resultado<std::wstring> linhaDeComando(const std::vector<std::string>& argumentos);

}  // namespace plataforma::windows

#pragma once
// Win32 speaks UTF-16; the rest of the program speaks UTF-8. The conversions between them, and the
// system's own words for an error code, for the Windows side of plataforma.
#include <string>
#include <string_view>

namespace plataforma::windows {

// UTF-8 to UTF-16; invalid bytes become U+FFFD, as MultiByteToWideChar makes them.
std::wstring largo(std::string_view texto);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string estreito(std::wstring_view texto);

// The system's text for a GetLastError() code (FormatMessageW) as it words it, without the line
// break it ends with; "error N" when the system has none.
std::string textoErro(unsigned long codigo);
// "op caminho: text" for an error code; "op: text" when there is no path.
std::string erroDe(std::string_view op, std::string_view caminho, unsigned long codigo);

}  // namespace plataforma::windows

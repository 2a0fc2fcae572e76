#pragma once
#include <string>
#include <string_view>

namespace visualizador {

// A 9-byte ID as three groups of three ("123 456 789"); any other text unchanged.
std::string formatarID(std::string_view id);

}  // namespace visualizador

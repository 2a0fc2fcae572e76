#pragma once
// This computer's identifier as sent to the server: a one-way hash of the machine GUID, so the
// GUID itself never leaves the computer.
#include <string>

namespace visualizador {

// "w" and 32 lowercase hex digits, or empty when the GUID cannot be read. Computed at each call.
std::string maquinaID();

}  // namespace visualizador

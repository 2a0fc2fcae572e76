#pragma once
#include <string>

namespace rede::interno {

// The conventional lower-case wording of a system error ("connection refused").
std::string textoErrno(int e);

}  // namespace rede::interno

#pragma once
// The text of a system error code in the conventional lower-case wording that callers and
// people match on ("connection refused", "no such file or directory").
#include <string>

namespace base {

// Safe from any thread. On Windows it also takes Winsock's codes (WSAGetLastError), in the same
// words as their POSIX counterparts.
std::string textoErrno(int codigo);

}  // namespace base

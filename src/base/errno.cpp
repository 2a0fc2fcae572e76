#include "base/errno.hpp"

#include <cerrno>
#include <cstring>

namespace base {
namespace {

// strerror_r comes in two shapes: the GNU one returns the text (maybe not in the buffer), the
// POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* textoDe(const char* r, const char*) { return r; }
[[maybe_unused]] const char* textoDe(int r, const char* buffer) { return r == 0 ? buffer : ""; }

}  // namespace

std::string textoErrno(int codigo) {
  // The usual words for what network code reports most, whatever the C library says.
  switch (codigo) {
    case ECONNREFUSED:
      return "connection refused";
    case ECONNRESET:
      return "connection reset by peer";
    case EPIPE:
      return "broken pipe";
    case ETIMEDOUT:
      return "connection timed out";
    case EHOSTUNREACH:
      return "no route to host";
    case ENETUNREACH:
      return "network is unreachable";
    case EADDRINUSE:
      return "address already in use";
    case EADDRNOTAVAIL:
      return "cannot assign requested address";
    case EACCES:
      return "permission denied";
    case EMFILE:
      return "too many open files";
    case ENOENT:
      return "no such file or directory";
    default:
      break;
  }
  char buffer[128] = {};
#if defined(_WIN32)
  std::string s = strerror_s(buffer, sizeof buffer, codigo) == 0 ? buffer : "";
  // msvcrt's text for a code it does not know carries no number; the fallback below gives one.
  if (s == "Unknown error") s.clear();
#else
  std::string s = textoDe(strerror_r(codigo, buffer, sizeof buffer), buffer);
#endif
  if (s.empty()) return "errno " + std::to_string(codigo);
  // The C library capitalises the first word; the conventional texts do not.
  if (s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace base

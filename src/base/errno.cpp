#include "base/errno.hpp"

#if defined(_WIN32)
#include <windows.h>
#include <winsock2.h>
#endif

#include <cerrno>
#include <cstring>

namespace base {
namespace {

#if defined(_WIN32)
// Winsock's codes (WSAGetLastError, and the resolver's) in the words the C library gives the
// same conditions on Linux; nullptr for a code that is not Winsock's.
const char* textoWinsock(int codigo) {
  switch (codigo) {
    case WSAECONNREFUSED:
      return "connection refused";
    case WSAECONNRESET:
      return "connection reset by peer";
    case WSAETIMEDOUT:
      return "connection timed out";
    case WSAECONNABORTED:
      return "software caused connection abort";
    case WSAENETRESET:
      return "network dropped connection on reset";
    case WSAEHOSTUNREACH:
      return "no route to host";
    case WSAENETUNREACH:
      return "network is unreachable";
    case WSAENETDOWN:
      return "network is down";
    case WSAEADDRINUSE:
      return "address already in use";
    case WSAEADDRNOTAVAIL:
      return "cannot assign requested address";
    case WSAEAFNOSUPPORT:
      return "address family not supported by protocol";
    case WSAEACCES:
      return "permission denied";
    case WSAEMFILE:
      return "too many open files";
    case WSAENOBUFS:
      return "no buffer space available";
    case WSAEMSGSIZE:
      return "message too long";
    case WSAEINVAL:
      return "invalid argument";
    case WSAEWOULDBLOCK:
      return "resource temporarily unavailable";
    case WSAENOTCONN:
      return "transport endpoint is not connected";
    case WSAESHUTDOWN:
      return "cannot send after transport endpoint shutdown";
    case WSAENOTSOCK:
      return "socket operation on non-socket";
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
      return "no such host";
    case WSATRY_AGAIN:
      return "temporary failure in name resolution";
    case WSANOTINITIALISED:
      return "winsock not initialised";
    default:
      return nullptr;
  }
}

// The system's own message for a Win32 or Winsock code, without its closing full stop.
std::string textoDoSistema(int codigo) {
  wchar_t* texto = nullptr;
  DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(codigo), 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::string s;
  if (n > 0 && texto) {
    int m = ::WideCharToMultiByte(CP_UTF8, 0, texto, int(n), nullptr, 0, nullptr, nullptr);
    s.resize(std::size_t(m > 0 ? m : 0));
    if (m > 0) ::WideCharToMultiByte(CP_UTF8, 0, texto, int(n), s.data(), m, nullptr, nullptr);
  }
  if (texto) ::LocalFree(texto);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}
#endif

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
  if (const char* t = textoWinsock(codigo)) return t;
  // Winsock's codes start at 10000, far above the C library's.
  std::string s;
  if (codigo >= WSABASEERR)
    s = textoDoSistema(codigo);
  else
    s = strerror_s(buffer, sizeof buffer, codigo) == 0 ? buffer : "";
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

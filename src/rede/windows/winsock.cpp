// Winsock's start, once for the process.
#include "rede/socket.hpp"

namespace rede::interno {

namespace {

// Started on first use and cleaned up at exit, after whatever was made after it.
struct Winsock {
  bool iniciado = false;
  Winsock() {
    WSADATA dados{};
    iniciado = ::WSAStartup(MAKEWORD(2, 2), &dados) == 0;
  }
  ~Winsock() {
    if (iniciado) ::WSACleanup();
  }
  Winsock(const Winsock&) = delete;
  Winsock& operator=(const Winsock&) = delete;
};

}  // namespace

void iniciarSockets() {
  // A function-local static: its first initialisation is thread-safe, and later calls are a
  // load.
  static Winsock winsock;
}

std::string utf8(const wchar_t* texto) {
  if (texto == nullptr || *texto == L'\0') return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(std::size_t(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, texto, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::size_t(n - 1));
  return s;
}

}  // namespace rede::interno

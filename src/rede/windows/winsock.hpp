#pragma once
// Winsock's headers in the order they need (winsock2 before windows.h), and an owner for a
// SOCKET and for a Win32 event. Internal to rede, Windows only.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <mswsock.h>
#include <windows.h>
// clang-format on

#include <string>
#include <utility>

namespace rede::interno {

// Closes its socket once, in its destructor, unless soltar() handed it on first.
class SocketDono {
 public:
  SocketDono() = default;
  explicit SocketDono(SOCKET s) noexcept : s_(s) {}
  ~SocketDono() { fechar(); }
  SocketDono(SocketDono&& o) noexcept : s_(o.soltar()) {}
  SocketDono& operator=(SocketDono&& o) noexcept {
    if (this != &o) {
      fechar();
      s_ = o.soltar();
    }
    return *this;
  }
  SocketDono(const SocketDono&) = delete;
  SocketDono& operator=(const SocketDono&) = delete;

  SOCKET get() const noexcept { return s_; }
  bool valido() const noexcept { return s_ != INVALID_SOCKET; }
  [[nodiscard]] SOCKET soltar() noexcept { return std::exchange(s_, INVALID_SOCKET); }
  void fechar() noexcept {
    if (s_ != INVALID_SOCKET) ::closesocket(std::exchange(s_, INVALID_SOCKET));
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

// A Win32 event object (manual or automatic reset), closed with its owner.
class Evento {
 public:
  explicit Evento(bool manual) noexcept : h_(::CreateEventW(nullptr, manual, FALSE, nullptr)) {}
  ~Evento() {
    if (h_) ::CloseHandle(h_);
  }
  Evento(const Evento&) = delete;
  Evento& operator=(const Evento&) = delete;

  HANDLE get() const noexcept { return h_; }
  bool valido() const noexcept { return h_ != nullptr; }
  void sinalizar() const noexcept { ::SetEvent(h_); }

 private:
  HANDLE h_;
};

// UTF-8 of a wide string from Win32.
std::string utf8(const wchar_t* texto);

}  // namespace rede::interno

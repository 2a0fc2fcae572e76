#pragma once
// The owner of one Win32 HANDLE: closed once, when the owner goes. Null and INVALID_HANDLE_VALUE,
// which different calls give for "none", are both left alone.
#include <windows.h>

#include <memory>

namespace plataforma::windows {

struct FecharHandle {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, FecharHandle>;

}  // namespace plataforma::windows

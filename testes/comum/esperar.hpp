#pragma once
// Waiting in tests for a condition another thread brings about.
#include <chrono>
#include <functional>
#include <thread>

namespace testes {

// Polls `condicao` until it holds or `limite` passes; generous limits suit a loaded machine.
inline bool esperarAte(const std::function<bool()>& condicao,
                       std::chrono::milliseconds limite = std::chrono::seconds(30)) {
  auto fim = std::chrono::steady_clock::now() + limite;
  for (;;) {
    if (condicao()) return true;
    if (std::chrono::steady_clock::now() >= fim) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testes

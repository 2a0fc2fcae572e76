#pragma once
// Starting a thread is a call that can fail: std::thread and std::async throw std::system_error
// when the system has no thread to give, which a flood of peers or a tight memory limit can bring
// about. Threads are started through here and that refusal is met like any other failure, as an
// error value.
#include <system_error>
#include <type_traits>
#include <utility>

#include "base/errno.hpp"
#include "base/erro.hpp"

namespace base {

// Calls `iniciar`, which starts a thread and returns its handle (a std::thread, a std::future).
template <class F>
[[nodiscard]] Resultado<std::invoke_result_t<F>> iniciarThread(F&& iniciar) {
  try {
    return std::forward<F>(iniciar)();
  } catch (const std::system_error& e) {
    return falha("thread: " + textoErrno(e.code().value()));
  }
}

}  // namespace base

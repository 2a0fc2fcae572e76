#pragma once
// Starting a thread is a call that can fail: std::thread and std::async throw std::system_error
// when the system has no thread to give, which a flood of peers can bring about. Our tools start
// their threads through here and meet that refusal like any other failure, as an error value.
#include <system_error>
#include <type_traits>
#include <utility>

#include "base/errno.hpp"
#include "base/erro.hpp"

namespace ferramentas {

// Calls `iniciar`, which starts a thread and returns its handle (a std::thread, a std::future).
template <class F>
[[nodiscard]] base::Resultado<std::invoke_result_t<F>> iniciarThread(F&& iniciar) {
  try {
    return std::forward<F>(iniciar)();
  } catch (const std::system_error& e) {
    return base::falha("thread: " + base::textoErrno(e.code().value()));
  }
}

}  // namespace ferramentas

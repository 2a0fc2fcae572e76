#pragma once
// Compact duration text: 850ms, 1.234s, 1m2.5s, 2h0m1s, 0s.
#include <chrono>
#include <string>

namespace base {

std::string textoDuracao(std::chrono::nanoseconds d);
// Rounded to the millisecond first, as the timing log lines want.
std::string textoDuracaoMs(std::chrono::nanoseconds d);

}  // namespace base

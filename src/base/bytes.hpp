#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

using Bytes = std::vector<std::uint8_t>;
using Visao = std::span<const std::uint8_t>;  // read-only view of bytes

inline Visao visao(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }
inline std::string texto(Visao b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }
inline Bytes bytesDe(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace base

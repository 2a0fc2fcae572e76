#pragma once
// Hexadecimal text of bytes, both ways.
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/erro.hpp"

namespace base {

// Lower case.
std::string hex(Visao b);
// Either case; an odd length or a byte that is no digit is an error in the usual wording
// ("encoding/hex: invalid byte: U+0067 'g'").
[[nodiscard]] Resultado<Bytes> deHex(std::string_view s);

}  // namespace base

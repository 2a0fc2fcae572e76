#pragma once
// "host:porta" texts, split and joined the way network code usually does it, so that every
// caller agrees on what an address with an IPv6 host means. Pure text: nothing is resolved.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/erro.hpp"

namespace base {

// "host:porta", ":porta", "[v6]:porta" into host and port (either may be empty). The port is
// what follows the last colon; a host with a colon must be in brackets, and brackets stand
// nowhere else. Errors: "address X: missing port in address", "... too many colons in address",
// "... missing ']' in address", "... unexpected '[' in address", "... unexpected ']' in address".
[[nodiscard]] Resultado<std::pair<std::string, std::string>> separarHostPorta(std::string_view endereco);

// A port number in decimal, 0 to 65535, nothing else: "invalid port P" otherwise.
[[nodiscard]] Resultado<std::uint16_t> lerPorta(std::string_view porta);

// The inverse: a host with a colon (IPv6) goes in brackets.
std::string juntarHostPorta(std::string_view host, std::string_view porta);

}  // namespace base

#pragma once
// Text from a peer made safe to show: a server's or agent's error text, a computer's name. Such
// text reaches terminals (the log, the -email listing) and dialogs, where a control character or
// an escape sequence would act instead of being read, and it may be megabytes long.
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t limiteExibivel = 1024;  // bytes shown of one peer text, "…" included

// Control characters (C0, DEL, C1) dropped, each invalid byte replaced by U+FFFD, and a result
// longer than limiteExibivel cut at a character boundary and ended with "…". Ordinary text comes
// back unchanged. Reading stops once the limit is passed, so a long text costs no more than a short one.
std::string textoExibivel(std::string_view s);

}  // namespace base

#include "base/segredo.hpp"

#include <cstring>
#include <utility>

namespace base {

namespace {

// Called through a volatile pointer, the compiler cannot prove the call is memset and drop it
// as a store to memory about to be freed.
void* (*const volatile zerar)(void*, int, std::size_t) = std::memset;

}  // namespace

void apagarMemoria(void* p, std::size_t n) {
  if (n > 0) zerar(p, 0, n);
}

Segredo::Segredo(std::string&& s) : s_(std::move(s)) { apagar(s); }

Segredo::Segredo(Segredo&& o) noexcept : s_(std::move(o.s_)) { apagar(o.s_); }

Segredo& Segredo::operator=(const Segredo& o) {
  if (this != &o) {
    // Wiped first: an assignment that needs a larger buffer frees the old one.
    apagar(s_);
    s_ = o.s_;
  }
  return *this;
}

Segredo& Segredo::operator=(Segredo&& o) noexcept {
  if (this != &o) {
    apagar(s_);
    s_ = std::move(o.s_);
    apagar(o.s_);
  }
  return *this;
}

}  // namespace base

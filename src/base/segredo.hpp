#pragma once
// Keys and passwords that do not outlive their holder: their bytes are overwritten when the holder
// is destroyed or moved from, so a freed buffer, a core file or a swapped page does not keep them.
// Only the holder's own storage is covered: what a library copies (TLS records, a GUI field) is its
// business.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Overwrites `n` bytes in a way the compiler may not drop as a dead store.
void apagarMemoria(void* p, std::size_t n);

// Overwrites the whole buffer of `s` (its spare capacity too, where an earlier longer value or a
// small-string copy may sit) and leaves it empty.
template <class C>
void apagar(std::basic_string<C>& s) {
  s.resize(s.capacity());
  apagarMemoria(s.data(), s.size() * sizeof(C));
  s.clear();
}

// A secret text (a password). Copies are allowed, for a routine that must carry one in a
// std::function; each copy wipes itself. Never grown in place: growing would leave the old buffer
// behind unwiped.
class Segredo {
 public:
  Segredo() = default;
  // Implicit: a text is a secret's natural spelling. From an rvalue the text's buffer is taken and
  // what the move leaves in the argument is wiped; from an lvalue the caller keeps (and must wipe)
  // its own copy.
  Segredo(std::string&& s);                 // NOLINT(google-explicit-constructor)
  Segredo(const std::string& s) : s_(s) {}  // NOLINT(google-explicit-constructor)
  Segredo(const char* s) : s_(s) {}         // NOLINT(google-explicit-constructor)
  Segredo(const Segredo& o) : s_(o.s_) {}
  Segredo(Segredo&& o) noexcept;
  Segredo& operator=(const Segredo& o);
  Segredo& operator=(Segredo&& o) noexcept;
  ~Segredo() { apagar(s_); }

  std::string_view ver() const { return s_; }
  bool empty() const { return s_.empty(); }
  std::size_t size() const { return s_.size(); }

 private:
  std::string s_;
};

// A fixed-size key, challenge or proof, used as std::array is (data, size, iteration, indexing).
// Comparison takes the same time whatever the bytes, as comparing secrets should.
template <std::size_t N>
class SegredoFixo {
 public:
  using value_type = std::uint8_t;
  using iterator = std::uint8_t*;
  using const_iterator = const std::uint8_t*;

  SegredoFixo() = default;
  SegredoFixo(const SegredoFixo&) = default;
  SegredoFixo& operator=(const SegredoFixo&) = default;
  // A move of fixed bytes is a copy: the source is wiped so that only one holder remains.
  SegredoFixo(SegredoFixo&& o) noexcept : b_(o.b_) { o.limpar(); }
  SegredoFixo& operator=(SegredoFixo&& o) noexcept {
    if (this != &o) {
      b_ = o.b_;
      o.limpar();
    }
    return *this;
  }
  ~SegredoFixo() { limpar(); }

  std::uint8_t* data() { return b_.data(); }
  const std::uint8_t* data() const { return b_.data(); }
  static constexpr std::size_t size() { return N; }
  std::uint8_t* begin() { return b_.data(); }
  std::uint8_t* end() { return b_.data() + N; }
  const std::uint8_t* begin() const { return b_.data(); }
  const std::uint8_t* end() const { return b_.data() + N; }
  std::uint8_t& operator[](std::size_t i) { return b_[i]; }
  std::uint8_t operator[](std::size_t i) const { return b_[i]; }
  void fill(std::uint8_t v) { b_.fill(v); }

  friend bool operator==(const SegredoFixo& a, const SegredoFixo& b) {
    std::uint8_t diferenca = 0;
    for (std::size_t i = 0; i < N; ++i) diferenca |= a.b_[i] ^ b.b_[i];
    return diferenca == 0;
  }

 private:
  void limpar() { apagarMemoria(b_.data(), N); }
  std::array<std::uint8_t, N> b_{};
};

}  // namespace base

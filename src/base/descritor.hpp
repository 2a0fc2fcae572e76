#pragma once
// The owner of one POSIX file descriptor: closes it once, in its destructor, unless soltar()
// handed it on first. POSIX only.
#include <unistd.h>

#include <utility>

namespace base {

class Descritor {
 public:
  Descritor() = default;
  explicit Descritor(int fd) noexcept : fd_(fd) {}
  ~Descritor() { fechar(); }
  Descritor(Descritor&& o) noexcept : fd_(o.soltar()) {}
  Descritor& operator=(Descritor&& o) noexcept {
    if (this != &o) {
      fechar();
      fd_ = o.soltar();
    }
    return *this;
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;

  int get() const noexcept { return fd_; }
  bool valido() const noexcept { return fd_ >= 0; }
  // The number, no longer owned: the caller closes it.
  [[nodiscard]] int soltar() noexcept { return std::exchange(fd_, -1); }
  // Closes now; close's own result is for callers that must know it (a file just written).
  int fechar() noexcept { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }

 private:
  int fd_ = -1;
};

}  // namespace base

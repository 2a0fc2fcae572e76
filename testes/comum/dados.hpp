#pragma once
// Bytes for transfer tests: a deterministic generator, so that each side can make the other's
// stream again, and a SHA-256 digest to compare what was sent with what arrived.
#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <string>

namespace testes {

// A xorshift stream of bytes; the same seed gives the same bytes however they are split.
class Gerador {
 public:
  explicit Gerador(std::uint64_t semente) : s_(semente | 1) {}
  void encher(std::span<std::uint8_t> b) {
    for (auto& x : b) {
      s_ ^= s_ << 13;
      s_ ^= s_ >> 7;
      s_ ^= s_ << 17;
      x = static_cast<std::uint8_t>(s_ >> 32);
    }
  }

 private:
  std::uint64_t s_;
};

class Sha256 {
 public:
  Sha256() : c_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(c_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(c_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void por(std::span<const std::uint8_t> b) { EVP_DigestUpdate(c_, b.data(), b.size()); }
  // Hex digits of the digest.
  std::string fim() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(c_, d, &n);
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
      s += hex[d[i] >> 4];
      s += hex[d[i] & 15];
    }
    return s;
  }

 private:
  EVP_MD_CTX* c_;
};

}  // namespace testes

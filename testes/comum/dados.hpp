#pragma once
// Bytes for transfer tests: a deterministic generator, so that each side can make the other's
// stream again, and a SHA-256 digest to compare what was sent with what arrived.
#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/hex.hpp"
#include "rede/fluxo.hpp"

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
    return base::hex({d, n});
  }

 private:
  EVP_MD_CTX* c_;
};

// Reads `volume` bytes from `f` and gives their digest. A failed read is a test failure and
// closes `f`, which frees a writer on the same stream.
inline std::string lerResumindo(rede::Fluxo& f, std::size_t volume) {
  Sha256 h;
  std::vector<std::uint8_t> buf(100000);
  for (std::size_t lido = 0; lido < volume;) {
    auto n = f.ler(std::span(buf).first(std::min(buf.size(), volume - lido)));
    if (!n) {
      ADD_FAILURE() << "read: " << n.error().texto;
      f.fechar();
      break;
    }
    h.por(std::span(buf).first(*n));
    lido += *n;
  }
  return h.fim();
}

}  // namespace testes

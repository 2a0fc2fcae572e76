#pragma once
// The one TLS identity the stream tests serve with, made once per process (generating a key
// pair costs more than most of those tests).
#include <gtest/gtest.h>

#include "rede/tls.hpp"

namespace testes {

inline const rede::IdentidadeTLS& identidadeTeste() {
  static const rede::IdentidadeTLS id = [] {
    auto r = rede::gerarIdentidade("teste");
    EXPECT_TRUE(r) << r.error().texto;
    return r ? *r : rede::IdentidadeTLS{};
  }();
  return id;
}

}  // namespace testes

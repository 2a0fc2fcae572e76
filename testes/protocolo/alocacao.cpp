// What a frame's announced length costs before its bytes arrive. This program's operator new
// notes the largest single request made on a thread while that thread measures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "apoio/fluxo_memoria.hpp"
#include "protocolo/mensagem.hpp"

namespace {

thread_local bool medindo = false;
thread_local std::size_t maiorPedido = 0;

}  // namespace

void* operator new(std::size_t n) {
  if (medindo && n > maiorPedido) maiorPedido = n;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using base::Bytes;
using base::TipoErro;

constexpr std::size_t KiB = 1024;

Bytes anuncio(std::uint32_t n, std::size_t enviados) {
  Bytes b = {1, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  b.resize(5 + enviados, 0x5a);
  return b;
}

TEST(LerAlocacao, CresceComOQueChegaNaoComOAnunciado) {
  const std::uint32_t maximo = protocolo::TamanhoMaximo;
  const struct {
    const char* nome;
    std::uint32_t anunciado;
    std::size_t enviados;  // then the stream ends
    std::size_t porLeitura;
    std::size_t maiorAceito;  // largest single allocation Ler may ask for
  } casos[] = {
      {"16 MiB anunciados, nada enviado", maximo, 0, SIZE_MAX, 64 * KiB},
      {"16 MiB anunciados, 100 KiB enviados", maximo, 100 * KiB, SIZE_MAX, 256 * KiB},
      {"16 MiB anunciados, 1 MiB em pedaços de 1000", maximo, 1024 * KiB, 1000, 2048 * KiB},
      // What does arrive is taken whole, and never in a block longer than announced.
      {"100 KiB anunciados e enviados", 100 * KiB, 100 * KiB, SIZE_MAX, 100 * KiB},
      {"16 MiB anunciados e enviados", maximo, maximo, 1 << 20, maximo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testes::FluxoMemoria f(anuncio(c.anunciado, c.enviados), c.porLeitura);
    maiorPedido = 0;
    medindo = true;
    auto m = protocolo::Ler(f);
    medindo = false;
    if (c.enviados < c.anunciado) {
      ASSERT_FALSE(m);
      EXPECT_EQ(m.error().tipo, TipoErro::FimInesperado);
      EXPECT_EQ(m.error().texto, "unexpected EOF");
    } else {
      ASSERT_TRUE(m) << m.error().texto;
      EXPECT_EQ(m->dados.size(), c.anunciado);
      EXPECT_EQ(m->dados.capacity(), c.anunciado);
    }
    EXPECT_LE(maiorPedido, c.maiorAceito);
  }
}

}  // namespace

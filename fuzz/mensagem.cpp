// Frames from a peer: Ler over arbitrary bytes (with short reads), esperar, the token split and
// the screen-frame payload. Bad input must give an error or an empty value, never a crash.
#include <cstddef>
#include <cstdint>

#include "apoio/fluxo_memoria.hpp"
#include "protocolo/entrada.hpp"
#include "protocolo/mensagem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho == 0) return 0;
  // The first byte picks how many bytes each read hands out, so short reads are explored too.
  std::size_t porLeitura = dados[0] == 0 ? SIZE_MAX : dados[0];
  base::Bytes resto(dados + 1, dados + tamanho);

  testes::FluxoMemoria f(resto, porLeitura);
  std::size_t consumido = 0;
  for (int i = 0; i < 64; ++i) {
    auto m = protocolo::Ler(f);
    if (!m) break;
    if (m->dados.size() > protocolo::TamanhoMaximo) __builtin_trap();
    consumido += 5 + m->dados.size();
    if (f.consumido() != consumido) __builtin_trap();
    protocolo::QuadroTela q;
    if (protocolo::LerQuadro(m->dados, q).has_value() != (m->dados.size() >= 4)) __builtin_trap();
    if (q.jpeg.size() + (m->dados.size() >= 4 ? 4 : 0) != m->dados.size() && m->dados.size() >= 4) __builtin_trap();
    (void)protocolo::separarToken(m->dados);
  }

  testes::FluxoMemoria g(resto, porLeitura);
  (void)protocolo::esperar(g, dados[0]);

  auto token = protocolo::separarToken(resto);
  if (token.size() > resto.size()) __builtin_trap();
  return 0;
}

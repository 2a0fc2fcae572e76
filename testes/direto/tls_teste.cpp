// TLS over the direct connection, closing: the close must not wait on a connection whose peer
// has gone silent any longer than it would on TCP.
#include <gtest/gtest.h>

#include <future>

#include "apoio.hpp"
#include "comum/esperar.hpp"
#include "comum/identidade.hpp"
#include "rede/tls.hpp"

namespace {

using namespace std::chrono_literals;

// Closing TLS while its writer waits for room in a connection whose peer has gone silent: the
// close alert cannot leave, and closing is bounded by the write deadline it sets for itself (5 s,
// jumped over here on the connection's clock), not by the connection falling after 15 s of
// silence.
TEST(TlsSobreConn, FecharComEscritorEsperandoEspaco) {
  teste::RelogioSaltador relogio;
  auto p = teste::ligar({}, relogio);
  direto::Conn* baixo = p.a.get();
  auto servidor = std::async(std::launch::async, [b = std::move(p.b)]() mutable {
    return rede::servidorTLS(std::move(b), testes::identidadeTeste());
  });
  auto cliente = rede::clienteTLS(std::move(p.a), {});
  auto s = servidor.get();
  ASSERT_TRUE(cliente) << cliente.error().texto;
  ASSERT_TRUE(s) << s.error().texto;
  p.rede.reset();  // from here nothing passes either way

  auto escrita = std::async(std::launch::async, [&] {
    base::Bytes bloco(64 << 10);
    for (;;)
      if (auto r = (*cliente)->escrever(bloco); !r) return r.error();
  });
  ASSERT_TRUE(testes::esperarAte(
      [&] {
        auto e = baixo->estatisticas();
        return (e.emVoo + e.naFila) * direto::maxDados > direto::maxFila;
      },
      20s));
  auto fechamento = std::async(std::launch::async, [&] { return (*cliente)->fechar(); });
  relogio.saltar(6s);  // past the close's deadline, whether it is set before or after this
  ASSERT_EQ(fechamento.wait_for(60s), std::future_status::ready);
  fechamento.get();
  ASSERT_EQ(escrita.wait_for(20s), std::future_status::ready);
  escrita.get();
  auto fim = baixo->terminal();
  ASSERT_TRUE(fim);
  EXPECT_EQ(fim->texto, base::Erro::fechado().texto) << "the close waited for the connection to fall";
}

}  // namespace

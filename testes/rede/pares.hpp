#pragma once
// Connected pairs of every kind of stream, for the tests that each kind must pass alike.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "apoio/par_direto.hpp"
#include "apoio/par_fluxos.hpp"
#include "comum/identidade.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"

namespace testes {

using namespace std::chrono_literals;

struct ParFluxos {
  std::shared_ptr<void> apoio;  // what the two ends need alive beneath them; goes last
  rede::FluxoPtr a, b;
};

inline ParFluxos parTCP() {
  auto o = rede::ouvir("127.0.0.1:0");
  EXPECT_TRUE(o);
  auto aceito = std::async(std::launch::async, [&] { return (*o)->aceitar(); });
  auto c = rede::discar((*o)->endereco(), 10s);
  EXPECT_TRUE(c);
  auto s = aceito.get();
  EXPECT_TRUE(s);
  EXPECT_EQ((*c)->enderecoRemoto(), (*o)->endereco());
  EXPECT_EQ((*c)->enderecoLocal(), (*s)->enderecoRemoto());
  return {nullptr, std::move(*c), std::move(*s)};
}

inline ParFluxos parLocal() {
  auto [a, b] = testes::parDeFluxos();
  return {nullptr, std::move(a), std::move(b)};
}

// Two direct connections through a relay that passes everything.
inline ParFluxos parConn() {
  auto p = ligar({});
  return {std::shared_ptr<Retransmissor>(std::move(p.rede)), std::move(p.a), std::move(p.b)};
}

// Client on `a`, server on `b`; the server's handshake runs on its own thread.
inline ParFluxos parTLSSobre(ParFluxos baixo) {
  auto servidor = std::async(std::launch::async, [b = std::move(baixo.b)]() mutable {
    return rede::servidorTLS(std::move(b), identidadeTeste());
  });
  auto c = rede::clienteTLS(std::move(baixo.a), {});
  auto s = servidor.get();
  EXPECT_TRUE(c) << c.error().texto;
  EXPECT_TRUE(s) << s.error().texto;
  if (!c || !s) return {};
  return {std::move(baixo.apoio), std::move(*c), std::move(*s)};
}

inline ParFluxos parTLS() { return parTLSSobre(parLocal()); }
inline ParFluxos parTLSemTLS() { return parTLSSobre(parTLSSobre(parTCP())); }
inline ParFluxos parTLSsobreConn() { return parTLSSobre(parConn()); }

}  // namespace testes

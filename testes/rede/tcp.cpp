#include "rede/tcp.hpp"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <future>
#include <thread>

#include "apoio/par_fluxos.hpp"

using namespace std::chrono_literals;

namespace {

using base::TipoErro;

// A loopback port that nobody listens on: one we held and let go.
std::uint16_t portaFechada() {
  auto o = rede::ouvir("127.0.0.1:0");
  EXPECT_TRUE(o);
  return (*o)->porta();
}

TEST(Discar, ErrosComOsTextosDaPlataforma) {
  auto p = std::to_string(portaFechada());
  struct Caso {
    std::string endereco, texto;
  };
  const Caso casos[] = {
      {"127.0.0.1:" + p, "dial tcp 127.0.0.1:" + p + ": connect: connection refused"},
      {"nosuchhost.invalid:80", "dial tcp: lookup nosuchhost.invalid: no such host"},
      {"127.0.0.1", "dial tcp: address 127.0.0.1: missing port in address"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.endereco);
    auto r = rede::discar(c.endereco, 10s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, c.texto);
    EXPECT_EQ(r.error().tipo, TipoErro::Outro);
  }
}

#if !defined(_WIN32)
// A listener whose accept queue is full drops further handshakes on the floor, so a dial
// to it hangs until its limit. (Windows refuses them instead.)
TEST(Discar, LimiteDeTempoDaPrazo) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), n), 0);
  ASSERT_EQ(::listen(s, 0), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n), 0);
  std::string alvo = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  std::vector<rede::FluxoPtr> enchendo;
  base::Resultado<rede::FluxoPtr> r;
  for (int i = 0; i < 8; ++i) {
    r = rede::discar(alvo, 300ms);
    if (!r) break;
    enchendo.push_back(std::move(*r));
  }
  ::close(s);
  ASSERT_FALSE(r) << "the accept queue never filled";
  EXPECT_EQ(r.error().tipo, TipoErro::Prazo);
  EXPECT_EQ(r.error().texto, "dial tcp " + alvo + ": i/o timeout");
}
#endif

TEST(Ouvinte, FecharAcordaAceitarERecusaNovos) {
  auto o = rede::ouvir("127.0.0.1:0");
  ASSERT_TRUE(o);
  std::string endereco = (*o)->endereco();
  auto aceito = std::async(std::launch::async, [&] { return (*o)->aceitar(); });
  std::this_thread::sleep_for(20ms);
  (*o)->fechar();
  ASSERT_EQ(aceito.wait_for(30s), std::future_status::ready);
  auto r = aceito.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().tipo, TipoErro::Fechado);
  auto d = rede::discar(endereco, 5s);
  ASSERT_FALSE(d);
  EXPECT_TRUE(d.error().texto.ends_with("connection refused")) << d.error().texto;
}

TEST(Ouvinte, EnderecoOcupado) {
  auto o = rede::ouvir("127.0.0.1:0");
  ASSERT_TRUE(o);
  auto outro = rede::ouvir((*o)->endereco());
  ASSERT_FALSE(outro);
  EXPECT_EQ(outro.error().texto, "listen tcp " + (*o)->endereco() + ": bind: address already in use");
}

}  // namespace

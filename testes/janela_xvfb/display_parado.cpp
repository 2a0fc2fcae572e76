// The session window while the display stops (an X server that takes no requests for a while):
// frames go on being received and decoded, the window does not pile up uploads of them in
// memory, and once the display is back it shows the newest.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "apoio/par_fluxos.hpp"
#include "comum/janelas_gtk.hpp"
#include "comum/jpeg.hpp"
#include "comum/xvfb.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "tela.hpp"
#include "visualizador/janelas/logo.hpp"
#include "visualizador/janelas/sessao/janela.hpp"

namespace {

// Shared-memory segments this process has mapped: where pictures go to the X server.
int segmentosCompartilhados() {
  std::ifstream f("/proc/self/maps");
  int n = 0;
  for (std::string linha; std::getline(f, linha);) n += linha.find("SYSV") != std::string::npos;
  return n;
}

// The picture's version, read without waiting for a window that might hold the lock.
std::optional<std::uint64_t> versao(visualizador::quadro& q) {
  std::unique_lock trava(q.mu, std::try_to_lock);
  if (!trava) return std::nullopt;
  return q.versao;
}

TEST(JanelaXvfb, DisplayParadoNaoPrendeARecepcaoNemAcumula) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "import"}); !f.empty())
    GTEST_SKIP() << "faltam " << f << ": teste da janela sob Xvfb não rodou";

  testes::Xvfb x(1400, 900);
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 0);
  testes::PastaTemp casa;

  auto [nosso, deles] = testes::parDeFluxos();
  visualizador::conexao sessao;
  sessao.c = std::move(nosso);
  sessao.caminho = "pelo servidor";
  // Full-HD pictures, each 8 MiB decoded: what a real screen costs to upload.
  const auto carga = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return testes::cargaDeQuadro(1920, 1080, testes::jpegLiso(1920, 1080, r, g, b));
  };
  const base::Bytes vermelho = carga(0xE0, 0x20, 0x20), verde = carga(0x20, 0xC0, 0x20), azul = carga(0x20, 0x40, 0xE0);
  ASSERT_TRUE(protocolo::Escrever(*deles, protocolo::TipoQuadro, vermelho));
  visualizador::quadro q;

  std::thread piloto([&] {
    struct Fecha {
      ~Fecha() { testes::fecharJanelas(); }
    } fecha;
    const std::string janela = testes::esperarJanela(x, "^Tavel Quimora - parado");
    ASSERT_FALSE(janela.empty()) << "a janela não apareceu";
    const std::string tela = casa / "tela.png";
    ASSERT_TRUE(testes::esperarAte([&] { return testes::perto(testes::corNoMeio(x, janela, tela), 0xE02020); }))
        << "o primeiro quadro não apareceu";
    const int segmentosAntes = segmentosCompartilhados();
    const std::uint64_t antes = versao(q).value_or(0);

    // The display stops; the stream does not.
    constexpr int quadros = 40;
    ASSERT_EQ(::kill(x.pid(), SIGSTOP), 0);
    struct Continua {
      int pid;
      ~Continua() { ::kill(pid, SIGCONT); }
    } continua{x.pid()};
    for (int i = 0; i < quadros; ++i)
      ASSERT_TRUE(protocolo::Escrever(*deles, protocolo::TipoQuadro,
                                      i + 1 == quadros ? azul
                                      : i % 2          ? verde
                                                       : vermelho));
    EXPECT_TRUE(testes::esperarAte([&] {
      auto v = versao(q);
      return v && *v >= antes + quadros;
    })) << "a recepção parou com o display parado: versão "
        << versao(q).value_or(0) << " de " << antes + quadros;
    // A paint or two may have gone since; the frames received meanwhile must not each have left
    // an upload behind.
    EXPECT_LE(segmentosCompartilhados(), segmentosAntes + 1);

    ::kill(x.pid(), SIGCONT);
    EXPECT_TRUE(testes::esperarAte([&] { return testes::perto(testes::corNoMeio(x, janela, tela), 0x2040E0); }))
        << "o quadro mais novo não apareceu quando o display voltou";
  });

  EXPECT_EQ(visualizador::janela(sessao, q, "Tavel Quimora - parado (pelo servidor)"), 0);
  piloto.join();
}

}  // namespace

#include "visualizador/janelas/sessao/receber.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "apoio/par_fluxos.hpp"
#include "comum/jpeg.hpp"
#include "plataforma/janela_sessao.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "visualizador/janelas/sessao/janela.hpp"

namespace {

using testes::cargaDeQuadro;
using testes::jpegLiso;
using visualizador::conexao;
using visualizador::quadro;

struct Enviado {
  std::uint8_t tipo;
  base::Bytes dados;
};

struct Cor {
  int largura, altura;
  std::uint8_t b, g, r;  // 0 0 0 with size 0: no picture
};

struct Caso {
  const char* nome;
  std::vector<Enviado> quadros;
  bool cortarNoMeio;  // the stream ends inside a frame
  Cor esperado;
  int repinturas;
  base::TipoErro erro;
};

const base::Bytes vermelho8x6 = jpegLiso(8, 6, 255, 0, 0);
const base::Bytes azul16x4 = jpegLiso(16, 4, 0, 0, 255);

std::vector<Caso> casos() {
  using namespace protocolo;
  const base::Bytes lixo = base::bytesDe("\xff\xd8 isto não é um jpeg");
  return {
      {"nenhum", {}, false, {0, 0, 0, 0, 0}, 0, base::TipoErro::Fim},
      {"um", {{TipoQuadro, cargaDeQuadro(8, 6, vermelho8x6)}}, false, {8, 6, 0, 0, 255}, 1, base::TipoErro::Fim},
      {"o segundo substitui o primeiro",
       {{TipoQuadro, cargaDeQuadro(8, 6, vermelho8x6)}, {TipoQuadro, cargaDeQuadro(16, 4, azul16x4)}},
       false,
       {16, 4, 255, 0, 0},
       2,
       base::TipoErro::Fim},
      {"indecifrável mantém o anterior",
       {{TipoQuadro, cargaDeQuadro(8, 6, vermelho8x6)},
        {TipoQuadro, cargaDeQuadro(8, 6, lixo)},
        {TipoQuadro, cargaDeQuadro(8, 6, {})}},
       false,
       {8, 6, 0, 0, 255},
       1,
       base::TipoErro::Fim},
      {"outros tipos e curtos são pulados",
       {{TipoQuadro, cargaDeQuadro(8, 6, vermelho8x6)},
        {TipoMouse, cargaDeQuadro(16, 4, azul16x4)},
        {TipoQuadro, {0, 16, 0}},
        {TipoErro, base::bytesDe("x")}},
       false,
       {8, 6, 0, 0, 255},
       1,
       base::TipoErro::Fim},
      {"o tamanho do cabeçalho não conta",
       {{TipoQuadro, cargaDeQuadro(1, 1, azul16x4)}},
       false,
       {16, 4, 255, 0, 0},
       1,
       base::TipoErro::Fim},
      {"fluxo cortado no meio",
       {{TipoQuadro, cargaDeQuadro(8, 6, vermelho8x6)}},
       true,
       {8, 6, 0, 0, 255},
       1,
       base::TipoErro::FimInesperado},
  };
}

class Receber : public testing::TestWithParam<Caso> {};

TEST_P(Receber, GuardaOUltimoQuadroLegivel) {
  const Caso& c = GetParam();
  ASSERT_FALSE(vermelho8x6.empty());
  auto [nosso, deles] = testes::parDeFluxos();
  conexao sessao;
  sessao.c = std::move(nosso);
  quadro q;
  int repinturas = 0;
  base::Erro erro;
  std::thread leitor([&] { erro = visualizador::receber(sessao, q, [&] { ++repinturas; }); });

  for (const auto& e : c.quadros) ASSERT_TRUE(protocolo::Escrever(*deles, e.tipo, e.dados));
  if (c.cortarNoMeio) {
    const std::uint8_t meio[] = {protocolo::TipoQuadro, 0, 0, 1, 0, 1, 2};
    ASSERT_TRUE(deles->escrever(meio));
  }
  deles->fechar();
  leitor.join();

  EXPECT_EQ(erro.tipo, c.erro) << erro.texto;
  EXPECT_EQ(repinturas, c.repinturas);
  ASSERT_EQ(q.largura, c.esperado.largura);
  ASSERT_EQ(q.altura, c.esperado.altura);
  ASSERT_EQ(q.bgra.size(), static_cast<std::size_t>(c.esperado.largura) * c.esperado.altura * 4);
  for (std::size_t i = 0; i < q.bgra.size(); i += 4) {
    // JPEG is lossy; a solid colour comes back within a few steps.
    ASSERT_NEAR(q.bgra[i], c.esperado.b, 4) << "pixel " << i / 4;
    ASSERT_NEAR(q.bgra[i + 1], c.esperado.g, 4) << "pixel " << i / 4;
    ASSERT_NEAR(q.bgra[i + 2], c.esperado.r, 4) << "pixel " << i / 4;
    ASSERT_EQ(q.bgra[i + 3], 255) << "pixel " << i / 4;
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, Receber, testing::ValuesIn(casos()), [](const auto& i) {
  std::string n;
  for (char ch : std::string(i.param.nome)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

// A closed session wakes the receiver: the window's thread relies on it to end the loop.
TEST(ReceberFechado, FecharAcordaOLeitor) {
  auto [nosso, deles] = testes::parDeFluxos();
  conexao sessao;
  sessao.c = std::move(nosso);
  quadro q;
  base::Erro erro;
  std::thread leitor([&] { erro = visualizador::receber(sessao, q, nullptr); });
  sessao.fechar();
  leitor.join();
  EXPECT_NE(erro.tipo, base::TipoErro::Outro) << erro.texto;
}

// Closing the window while a picture is being decoded does not wait for the picture. The decoder
// is held inside it, as it asks whether to go on with its first strip of rows, until the window
// has begun to close (what janela does then: stop, close the session, join the receiver); the
// decode gives the picture up there, and the receiver ends with nothing of it kept.
TEST(ReceberFechado, FecharNaoEsperaADecodificacao) {
  constexpr int largura = 64, altura = 1024;  // 64 strips of 16 rows
  std::vector<std::uint8_t> rgb(std::size_t(largura) * altura * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 13 / 7);
  const auto grande = testes::codificarJpeg(rgb, largura, altura, TJSAMP_420, 90);
  ASSERT_FALSE(grande.empty());

  auto [nosso, deles] = testes::parDeFluxos();
  conexao sessao;
  sessao.c = std::move(nosso);
  quadro q;
  std::mutex mu;
  std::condition_variable cv;
  bool dentro = false, fechando = false;  // under mu
  int perguntas = 0, repinturas = 0;      // under mu
  auto seguir = [&] {
    std::unique_lock t(mu);
    if (perguntas++ == 0) {
      dentro = true;
      cv.notify_all();
      cv.wait(t, [&] { return fechando; });
    }
    return !fechando;
  };
  auto repintar = [&] {
    std::lock_guard t(mu);
    ++repinturas;
    cv.notify_all();
  };
  base::Erro erro;
  std::thread leitor([&] { erro = visualizador::receber(sessao, q, repintar, seguir); });
  ASSERT_TRUE(protocolo::Escrever(*deles, protocolo::TipoQuadro, cargaDeQuadro(largura, altura, grande)));

  {
    // A decoder that never asks shows the picture instead.
    std::unique_lock t(mu);
    cv.wait(t, [&] { return dentro || repinturas > 0; });
    fechando = true;
    cv.notify_all();
  }
  sessao.fechar();
  leitor.join();

  EXPECT_EQ(erro.tipo, base::TipoErro::Fechado) << erro.texto;
  EXPECT_TRUE(dentro) << "the decoder did not ask whether to go on";
  EXPECT_EQ(repinturas, 0);
  EXPECT_EQ(q.largura, 0);
  EXPECT_TRUE(q.bgra.empty());
  // Asked once in the picture, then once more as the receiver leaves; to the end it would be 64 times.
  EXPECT_LT(perguntas, altura / 16 - 1) << "the decode ran to the end of the picture";
}

TEST(ComQuadro, SemPixelNadaEPintado) {
  quadro q;
  int pinturas = 0;
  auto pintar = [&](const std::uint8_t*, int, int, std::uint64_t) { ++pinturas; };

  visualizador::comQuadro(q, pintar);
  EXPECT_EQ(pinturas, 0) << "antes do primeiro quadro";

  (void)visualizador::guardar(q, visualizador::ImagemBGRA{2, 1, visualizador::Pixels(8, 0x7f)});
  visualizador::comQuadro(q, pintar);
  EXPECT_EQ(pinturas, 1);

  // A 0 × 0 picture is stored as it is and paints nothing.
  (void)visualizador::guardar(q, visualizador::ImagemBGRA{0, 0, {}});
  EXPECT_EQ(q.largura, 0);
  EXPECT_EQ(q.altura, 0);
  EXPECT_TRUE(q.bgra.empty());
  visualizador::comQuadro(q, pintar);
  EXPECT_EQ(pinturas, 1);
}

}  // namespace

namespace {

// Without a display nothing opens, and the session is left open for the caller.
TEST(SemDisplay, NadaAbreEASessaoContinua) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  auto [nosso, deles] = testes::parDeFluxos();
  conexao sessao;
  sessao.c = std::move(nosso);
  quadro q;
  EXPECT_EQ(visualizador::janela(sessao, q, "Tavel Quimora - x (direto)"), 1);
  ASSERT_TRUE(sessao.enviar(protocolo::TipoTecla, base::bytesDe("abc")));
  auto m = protocolo::Ler(*deles);
  ASSERT_TRUE(m) << m.error().texto;
  EXPECT_EQ(m->tipo, protocolo::TipoTecla);

  // The error names both displays GTK looks for.
  auto j = plataforma::JanelaSessao::abrir("x", 100, 100, {});
  ASSERT_FALSE(j);
  EXPECT_EQ(j.error().mensagem(), "cannot open display: WAYLAND_DISPLAY not set, DISPLAY not set");
}

}  // namespace

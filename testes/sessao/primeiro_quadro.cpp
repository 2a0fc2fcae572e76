// The first-frame mode over an in-process stream that plays the agent's frames.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "apoio/par_fluxos.hpp"
#include "comum/jpeg.hpp"
#include "comum/processos.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "visualizador/sessao/imagem.hpp"
#include "visualizador/sessao/primeiro_quadro.hpp"

namespace {

using testes::cargaDeQuadro;

base::Bytes jpeg(int w, int h) {
  return testes::codificarJpeg(std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, 0x80), w, h, TJSAMP_420,
                               80);
}

// `imagem` with the size its frame header (SOF0) declares changed; the data stays as it was.
base::Bytes comTamanhoDeclarado(base::Bytes imagem, std::uint16_t w, std::uint16_t h) {
  for (std::size_t i = 0; i + 8 < imagem.size(); ++i)
    if (imagem[i] == 0xFF && imagem[i + 1] == 0xC0) {
      imagem[i + 5] = std::uint8_t(h >> 8), imagem[i + 6] = std::uint8_t(h);
      imagem[i + 7] = std::uint8_t(w >> 8), imagem[i + 8] = std::uint8_t(w);
      break;
    }
  return imagem;
}

struct Envio {
  std::uint8_t tipo;
  base::Bytes dados;
};

class PrimeiroQuadro : public testing::Test {
 protected:
  // Sends `envios` from the agent's end, then closes it.
  base::Vazio rodar(std::vector<Envio> envios) {
    auto [visualizador, agente] = testes::parDeFluxos();
    visualizador::conexao c;
    c.c = std::move(visualizador);
    std::thread t([&, agente = std::move(agente)]() mutable {
      for (auto& e : envios) (void)protocolo::Escrever(*agente, e.tipo, e.dados);
      agente->fechar();
    });
    auto r = visualizador::salvarPrimeiroQuadro(c, png());
    t.join();
    return r;
  }
  std::string png() const { return pasta_ / "q.png"; }
  testes::PastaTemp pasta_;
};

TEST_F(PrimeiroQuadro, CasosDeQuadros) {
  const auto pequeno = jpeg(64, 48);
  struct Caso {
    const char* nome;
    std::vector<Envio> envios;
    bool ok;
    int largura, altura;         // of the saved picture
    const char* erro = nullptr;  // part of the error's text, where it matters
  } casos[] = {
      {"cinco quadros", std::vector<Envio>(6, {protocolo::TipoQuadro, cargaDeQuadro(64, 48, pequeno)}), true, 64, 48},
      {"outros tipos pelo meio",
       {{protocolo::TipoTexto, base::bytesDe("oi")},
        {protocolo::TipoQuadro, cargaDeQuadro(64, 48, pequeno)},
        {protocolo::TipoOK, {}}},
       true,
       64,
       48},
      {"cabeçalho diz outro tamanho", {{protocolo::TipoQuadro, cargaDeQuadro(1920, 1080, pequeno)}}, true, 64, 48},
      {"primeiro quadro não decodifica",
       {{protocolo::TipoQuadro, cargaDeQuadro(10, 10, base::bytesDe("não é jpeg"))}},
       false,
       0,
       0},
      {"carga curta", {{protocolo::TipoQuadro, base::Bytes{1, 2, 3}}}, false, 0, 0},
      // Some 14 GB of pixels announced by a few hundred bytes: refused before any memory is taken.
      {"JPEG que diz ter 60000x60000 pixels",
       {{protocolo::TipoQuadro, cargaDeQuadro(64, 48, comTamanhoDeclarado(pequeno, 60000, 60000))}},
       false,
       0,
       0,
       "imagem grande demais (60000x60000)"},
      {"nenhum quadro", {{protocolo::TipoTexto, base::bytesDe("x")}}, false, 0, 0},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::filesystem::remove(png());
    auto r = rodar(c.envios);
    EXPECT_EQ(r.has_value(), c.ok) << (r ? "" : r.error().texto);
    if (c.erro && !r) {
      EXPECT_NE(r.error().texto.find(c.erro), std::string::npos) << r.error().texto;
    }
    EXPECT_EQ(std::filesystem::exists(png()), c.ok);
    if (c.ok) {
      auto lido = testes::lerArquivo(png());
      ASSERT_GT(lido.size(), 24u);
      EXPECT_EQ(lido.substr(1, 3), "PNG");
      auto be32 = [&](std::size_t o) {
        return std::uint32_t(std::uint8_t(lido[o])) << 24 | std::uint32_t(std::uint8_t(lido[o + 1])) << 16 |
               std::uint32_t(std::uint8_t(lido[o + 2])) << 8 | std::uint8_t(lido[o + 3]);
      };
      EXPECT_EQ(be32(16), std::uint32_t(c.largura));
      EXPECT_EQ(be32(20), std::uint32_t(c.altura));
    }
  }
}

TEST_F(PrimeiroQuadro, ArquivoQueNaoPodeSerCriado) {
  auto [visualizador, agente] = testes::parDeFluxos();
  visualizador::conexao c;
  c.c = std::move(visualizador);
  (void)protocolo::Escrever(*agente, protocolo::TipoQuadro, cargaDeQuadro(8, 8, jpeg(8, 8)));
  auto r = visualizador::salvarPrimeiroQuadro(c, pasta_ / "não/existe/q.png");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().texto.find("no such file or directory"), std::string::npos) << r.error().texto;
}

// A link planted where the picture goes is replaced, not written through, and the picture is the
// user's alone whatever the umask.
TEST_F(PrimeiroQuadro, LinkNoLugarDoArquivoNaoEEscritoAtraves) {
  namespace fs = std::filesystem;
  const auto alvo = pasta_ / "de-outro";
  std::ofstream(alvo) << "intocado";
  fs::create_symlink(alvo, png());
  const mode_t antes = ::umask(0);
  auto r = rodar({{protocolo::TipoQuadro, cargaDeQuadro(8, 8, jpeg(8, 8))}});
  ::umask(antes);
  ASSERT_TRUE(r) << r.error().texto;
  EXPECT_EQ(testes::lerArquivo(alvo), "intocado");
  EXPECT_FALSE(fs::is_symlink(png()));
  EXPECT_EQ(fs::status(png()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Imagem, DecodificaNaOrdemAzulVerdeVermelho) {
  // A red picture: the kept order puts red in the third byte, and alpha is opaque.
  auto img = visualizador::decodificarJPEG(testes::jpegLiso(16, 16, 255, 0, 0));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->bgra.size(), 16u * 16 * 4);
  EXPECT_LT(img->bgra[0], 10);
  EXPECT_GT(img->bgra[2], 245);
  EXPECT_EQ(img->bgra[3], 255);
}

// Decoded a strip of rows at a time, a picture comes out byte for byte as TurboJPEG decodes it
// whole with the same choices (blue-green-red-alpha, fast transform): sizes that end mid-strip
// and mid-block, subsampled or not.
TEST(Imagem, IgualAoTurboJPEGInteiro) {
  struct Caso {
    int largura, altura, amostragem;
  };
  for (const auto& c : {Caso{100, 75, TJSAMP_420}, Caso{33, 170, TJSAMP_444}, Caso{257, 19, TJSAMP_422}}) {
    SCOPED_TRACE(std::to_string(c.largura) + "x" + std::to_string(c.altura));
    std::vector<std::uint8_t> rgb(std::size_t(c.largura) * c.altura * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 31) ^ (i / 97));
    const auto j = testes::codificarJpeg(rgb, c.largura, c.altura, c.amostragem, 85);
    ASSERT_FALSE(j.empty());
    std::vector<std::uint8_t> esperado(std::size_t(c.largura) * c.altura * 4);
    std::unique_ptr<void, int (*)(void*)> tj(tjInitDecompress(), tjDestroy);
    ASSERT_EQ(tjDecompress2(tj.get(), j.data(), static_cast<unsigned long>(j.size()), esperado.data(), c.largura, 0,
                            c.altura, TJPF_BGRA, TJFLAG_FASTDCT),
              0);
    auto img = visualizador::decodificarJPEG(j);
    ASSERT_TRUE(img) << img.error().texto;
    ASSERT_EQ(img->largura, c.largura);
    ASSERT_EQ(img->altura, c.altura);
    EXPECT_TRUE(std::equal(esperado.begin(), esperado.end(), img->bgra.begin(), img->bgra.end()));
  }
}

// What a peer's picture may cost is bounded: sides of at most 8192 pixels, and no progressive
// coding (whose scans, thousands of them, each pass over the whole picture).
TEST(Imagem, LimitesDoQueSeDecodifica) {
  std::vector<std::uint8_t> rgb(64 * 48 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  const auto sequencial = testes::codificarJpeg(rgb, 64, 48, TJSAMP_420, 80);
  const auto progressivo = testes::codificarJpeg(rgb, 64, 48, TJSAMP_420, 80, TJFLAG_PROGRESSIVE);
  // Markers without a length ahead of the frame header: a reader that takes two bytes after
  // each of them for a length loses its place and never sees that the picture is progressive.
  auto comMarcadorSemTamanho = [&](std::uint8_t marcador) {
    base::Bytes j = progressivo;
    j.insert(j.begin() + 2, {0xFF, marcador});
    return j;
  };
  struct Caso {
    const char* nome;
    base::Bytes jpeg;
    const char* erro;  // nullptr: decodes
  };
  const Caso casos[] = {
      {"sequencial", sequencial, nullptr},
      {"progressivo", progressivo, "imagem progressiva não aceita"},
      {"progressivo com RST0 depois do SOI", comMarcadorSemTamanho(0xD0), "imagem progressiva não aceita"},
      {"progressivo com RST7 depois do SOI", comMarcadorSemTamanho(0xD7), "imagem progressiva não aceita"},
      {"8193 de largura", comTamanhoDeclarado(sequencial, 8193, 48), "imagem grande demais (8193x48)"},
      {"8193 de altura", comTamanhoDeclarado(sequencial, 64, 8193), "imagem grande demais (64x8193)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_FALSE(c.jpeg.empty());
    auto img = visualizador::decodificarJPEG(c.jpeg);
    if (!c.erro) {
      EXPECT_TRUE(img) << img.error().texto;
      continue;
    }
    ASSERT_FALSE(img);
    EXPECT_NE(img.error().texto.find(c.erro), std::string::npos) << img.error().texto;
  }
}

// A picture much larger than where it is shown is decoded smaller, at the largest of a half, a
// quarter or an eighth that still covers seven eighths of the target, and the pixels it drops are averaged, not
// skipped: lines one pixel wide become their mean grey instead of vanishing or turning solid.
TEST(Imagem, DecodificaMenorParaOAlvo) {
  constexpr int l = 256, a = 128;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(l) * a * 3);
  for (int y = 0; y < a; ++y)
    for (int x = 0; x < l; ++x)
      for (int c = 0; c < 3; ++c) rgb[(static_cast<std::size_t>(y) * l + x) * 3 + c] = x % 2 ? 255 : 0;
  const auto linhas = testes::codificarJpeg(rgb, l, a, TJSAMP_444, 95);
  struct Caso {
    const char* nome;
    visualizador::TamanhoAlvo alvo;
    int largura, altura;
  };
  const Caso casos[] = {
      {"sem alvo", {0, 0}, 256, 128},
      {"alvo maior que a imagem", {400, 300}, 256, 128},
      {"alvo pouco menor", {200, 100}, 256, 128},
      {"metade", {128, 64}, 128, 64},
      {"metade, um pouco menor que o alvo", {146, 73}, 128, 64},
      {"metade seria pequena demais", {147, 64}, 256, 128},
      {"entre metade e um quarto", {100, 40}, 128, 64},
      {"um quarto", {64, 32}, 64, 32},
      {"um oitavo e menos", {10, 10}, 32, 16},
      {"só a largura cabe na metade", {128, 100}, 256, 128},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto img = visualizador::decodificarJPEG(linhas, {}, c.alvo);
    ASSERT_TRUE(img) << img.error().texto;
    ASSERT_EQ(img->largura, c.largura);
    ASSERT_EQ(img->altura, c.altura);
    ASSERT_EQ(img->bgra.size(), static_cast<std::size_t>(c.largura) * c.altura * 4);
    int cinzas = 0;  // pixels of the middle row near the mean, away from the edges
    const std::uint8_t* linha = &img->bgra[static_cast<std::size_t>(c.altura / 2) * c.largura * 4];
    for (int x = 2; x < c.largura - 2; ++x) cinzas += std::abs(linha[4 * x + 1] - 128) < 40;
    if (c.largura == l)
      EXPECT_EQ(cinzas, 0) << "at full size the lines stay lines";
    else
      EXPECT_EQ(cinzas, c.largura - 4) << "shrunk, each pixel is the lines' mean";
  }
}

// A stream of pictures cycles the memory it is given: a buffer large enough is decoded into
// where it is, never reallocated.
TEST(Imagem, DecodificaNaMemoriaDada) {
  const auto j = testes::jpegLiso(64, 48, 0, 255, 0);
  auto primeira = visualizador::decodificarJPEG(j);
  ASSERT_TRUE(primeira);
  const std::uint8_t* memoria = primeira->bgra.data();
  auto segunda = visualizador::decodificarJPEG(testes::jpegLiso(32, 16, 0, 0, 255), std::move(primeira->bgra));
  ASSERT_TRUE(segunda);
  EXPECT_EQ(segunda->bgra.data(), memoria);
  EXPECT_EQ(segunda->bgra.size(), 32u * 16 * 4);
  EXPECT_GT(segunda->bgra[0], 245) << "the new picture, not the old one";
}

// A picture's memory grows from a small block to screen-sized ones (which come from large-page
// blocks) and back: what was written survives every move, and a screen-sized block starts on a
// large-page boundary, or the kernel cannot map it in large pages.
TEST(Imagem, MemoriaDePixelsCresceSemPerderOQueTinha) {
  visualizador::Pixels p;
  std::uint8_t marca = 0;
  for (std::size_t tamanho : {std::size_t(1000), std::size_t(3) << 20, std::size_t(9) << 20, std::size_t(2) << 20}) {
    SCOPED_TRACE(tamanho);
    const std::size_t antes = std::min(p.size(), tamanho);
    std::vector<std::uint8_t> guardado(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(antes));
    p.resize(tamanho);
    p.shrink_to_fit();  // a smaller size moves to a block of its own
    ASSERT_EQ(p.size(), tamanho);
    EXPECT_TRUE(std::equal(guardado.begin(), guardado.end(), p.begin()));
    for (std::size_t i = 0; i < p.size(); i += 4093) p[i] = ++marca;
    p.back() = ++marca;
    if (tamanho >= (std::size_t(2) << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.data()) % (2u << 20), 0u);
    }
  }
}

}  // namespace

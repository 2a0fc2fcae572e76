#include "visualizador/janelas/logo.hpp"

#include <png.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "visualizador/janelas/kit_desenho.hpp"

namespace visualizador {

base::Resultado<plataforma::Imagem> decodificarPNG(base::Visao png) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&im, png.data(), png.size()))
    return base::falha(std::string("png: ") + im.message);
  if (im.width == 0 || im.height == 0 || im.width > plataforma::ladoMaximoImagem ||
      im.height > plataforma::ladoMaximoImagem) {
    png_image_free(&im);
    return base::falha("png: tamanho de imagem inválido");
  }
  const int w = static_cast<int>(im.width);
  const int h = static_cast<int>(im.height);
  im.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, rgba.data(), 0, nullptr))
    return base::falha(std::string("png: ") + im.message);

  auto img = plataforma::Imagem::criar(w, h);
  if (!img) return base::falha(img.error());
  std::uint8_t* d = img->pixels();
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* s = &rgba[4 * i];
    const unsigned a = s[3];
    auto mult = [a](unsigned c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
    d[4 * i + 0] = mult(s[2]);
    d[4 * i + 1] = mult(s[1]);
    d[4 * i + 2] = mult(s[0]);
    d[4 * i + 3] = static_cast<std::uint8_t>(a);
  }
  img->marcarAlterada();
  return img;
}

namespace {

std::once_flag logoUma;
std::optional<plataforma::Imagem> logoImg;
std::atomic<int> decodificacoes{0};

}  // namespace

const plataforma::Imagem* logo() {
  std::call_once(logoUma, [] {
    decodificacoes.fetch_add(1);
    auto img = decodificarPNG(base::Visao(simboloPNG, simboloPNGTamanho));
    if (img) logoImg.emplace(std::move(*img));
  });
  return logoImg ? &*logoImg : nullptr;
}

int decodificacoesDoLogo() { return decodificacoes.load(); }

std::unique_ptr<plataforma::Imagem> iconeDoLogo(int tamanho) {
  const plataforma::Imagem* marca = logo();
  if (!marca) return nullptr;
  auto icone = plataforma::Imagem::criar(tamanho, tamanho);
  if (!icone) return nullptr;
  {
    contexto dc(*icone);
    desenho g = novoDesenho(dc);
    g.imagem(marca, 0, 0, tamanho, tamanho);
    g.fechar();
  }
  return std::make_unique<plataforma::Imagem>(std::move(*icone));
}

TamanhosIcone tamanhosDosIcones(double escala) {
  // Beyond this no screen exists; it also keeps the conversion to int defined.
  constexpr double escalaMaxima = 64;
  if (!(escala > 0) || escala > escalaMaxima) return {0, 0};
  return {static_cast<int>(32 * escala), static_cast<int>(16 * escala)};
}

void aplicarMarca(plataforma::JanelaNativa* hwnd, double escala) {
  const TamanhosIcone t = tamanhosDosIcones(escala);
  auto grande = iconeDoLogo(t.grande);
  auto pequeno = iconeDoLogo(t.pequeno);
  const plataforma::Imagem* icones[] = {grande.get(), pequeno.get()};
  plataforma::definirIcones(hwnd, icones);
  plataforma::definirCoresDoTitulo(hwnd, corNoite, corBranco);
}

}  // namespace visualizador

#include "plataforma/desenho.hpp"

#include <cstdio>

namespace plataforma {

base::Vazio conferirTamanhoImagem(int largura, int altura) {
  if (largura > 0 && altura > 0 && largura <= ladoMaximoImagem && altura <= ladoMaximoImagem) return {};
  char texto[96];
  std::snprintf(texto, sizeof texto, "tamanho de imagem inválido: %dx%d", largura, altura);
  return base::falha(texto);
}

}  // namespace plataforma

#include "visualizador/janelas/painel/fontes.hpp"

#include "visualizador/janelas/kit_desenho.hpp"

namespace visualizador {

fontes criarFontes(double escala) {
  auto fonte = [escala](double tamanho, int peso) { return novaFonte(static_cast<int>(tamanho * escala + 0.5), peso); };
  fontes f;
  f.normal = fonte(15, 400);
  f.pequena = fonte(13, 400);
  f.secao = fonte(11, 700);
  f.botao = fonte(14, 600);
  f.nome = fonte(15, 600);
  f.titulo = fonte(22, 600);
  f.marca = fonte(18, 600);
  f.id = fonte(26, 600);
  f.senha = fonte(18, 400);
  return f;
}

}  // namespace visualizador

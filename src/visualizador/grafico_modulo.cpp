// The entry table of the window module (and of programs that link the window code in).
#include "plataforma/mensagem.hpp"
#include "visualizador/grafico.hpp"
#include "visualizador/janela/janela.hpp"

namespace visualizador {

const Grafico* graficoEmbutido() {
  static const Grafico tabela{
      .erroJanela = &plataforma::erroJanela,
      .janela = &janela,
  };
  return &tabela;
}

}  // namespace visualizador

extern "C" __attribute__((visibility("default"))) const visualizador::Grafico* visualizador_grafico() {
  return visualizador::graficoEmbutido();
}

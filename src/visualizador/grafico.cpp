#include "visualizador/grafico.hpp"

#include "plataforma/modulo.hpp"

namespace visualizador {

base::Resultado<const Grafico*> grafico() {
  auto s = plataforma::simboloDoModulo(arquivoGrafico, simboloGrafico);
  if (!s) return base::falha("módulo de janelas indisponível: " + s.error().texto);
  using Entrada = const Grafico* (*)();
  return reinterpret_cast<Entrada>(*s)();
}

}  // namespace visualizador

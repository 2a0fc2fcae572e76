#include "visualizador/grafico.hpp"

#include <atomic>

#include "plataforma/modulo.hpp"

namespace visualizador {

namespace {
std::atomic<const Grafico*> embutido{nullptr};
}  // namespace

void usarGrafico(const Grafico* g) { embutido = g; }

base::Resultado<const Grafico*> grafico() {
  if (const Grafico* g = embutido.load()) return g;
  auto s = plataforma::simboloDoModulo(arquivoGrafico, simboloGrafico);
  if (!s) return base::falha("módulo de janelas indisponível: " + s.error().texto);
  using Entrada = const Grafico* (*)();
  return reinterpret_cast<Entrada>(*s)();
}

}  // namespace visualizador

#pragma once
// What the viewer does with windows lives in a module of its own, libvisualizador_gtk.so next
// to the executable, loaded on first use: the headless modes start without GTK, Cairo, Pango
// and the libraries beneath them. The module gives one table of entry points.
#include <string>

#include "base/erro.hpp"
#include "visualizador/janela/quadro.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

inline constexpr const char* arquivoGrafico = "libvisualizador_gtk.so";
inline constexpr const char* simboloGrafico = "visualizador_grafico";

struct Grafico {
  // plataforma::erroJanela
  void (*erroJanela)(const std::string& texto);
  // janela() of visualizador/janela/janela.hpp
  int (*janela)(conexao& sessao, quadro& q, const std::string& titulo);
};

// The table, loading the module on the first call; the error says why it cannot be loaded.
base::Resultado<const Grafico*> grafico();
// The table itself, defined with the window code; the module's entry point gives it.
const Grafico* graficoEmbutido();

}  // namespace visualizador

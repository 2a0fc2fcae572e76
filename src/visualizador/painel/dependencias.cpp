#include "visualizador/configuracao.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

DependenciasPainel dependenciasReais() {
  DependenciasPainel d;
  d.carregarLogin = [] { return visualizador::carregarLogin(); };
  d.lerAgenteLocal = [] { return visualizador::lerAgenteLocal(); };
  d.pedir = [](const std::string& servidor, const conta::Pedido& p, bool aprender) {
    return conta::Pedir(servidor, impressaoDe(servidor), aprender ? aprenderImpressao(servidor) : nullptr, p);
  };
  d.servidorAtual = [] { return visualizador::servidorAtual(); };
  d.caminhoExecutavel = [] { return plataforma::caminhoExecutavel(); };
  d.iniciarPrograma = [](const std::vector<std::string>& a, const std::vector<std::string>& amb) {
    return plataforma::iniciarPrograma(a, amb);
  };
  d.executarPrograma = [](const std::vector<std::string>& a) { return plataforma::executarPrograma(a); };
  d.abrirPagina = [](const std::string& url) { (void)plataforma::abrirPagina(url); };
  d.agora = [] {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
  return d;
}

}  // namespace visualizador

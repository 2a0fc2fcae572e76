#include "visualizador/configuracao.hpp"
#include "visualizador/maquina_id.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

DependenciasPainel dependenciasReais() {
  DependenciasPainel d;
  d.carregarLogin = [] { return visualizador::carregarLogin(); };
  d.lerAgenteLocal = [] { return visualizador::lerAgenteLocal(); };
  d.problemaConfiguracao = [] { return visualizador::problemaConfiguracao(); };
  d.pedir = [](const std::string& servidor, const conta::Pedido& p, bool aprender) {
    return conta::Pedir(servidor, impressaoDe(servidor), aprender ? aprenderImpressao(servidor) : nullptr, p);
  };
  d.salvarLogin = [](const std::string& servidor, const std::string& email, const std::string& token,
                     base::Visao chaveConta) { return visualizador::salvarLogin(servidor, email, token, chaveConta); };
  d.apagarLogin = [] { visualizador::apagarLogin(); };
  d.chave = [](const loginSalvo& l) { return visualizador::chave(l); };
  d.servidorAtual = [] { return visualizador::servidorAtual(); };
  d.definirServidor = [](const std::string& s) { return visualizador::definirServidor(s); };
  d.maquinaID = [] { return visualizador::maquinaID(); };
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

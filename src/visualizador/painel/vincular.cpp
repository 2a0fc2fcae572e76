#include "visualizador/painel/vincular.hpp"

#include "base/hex.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/sistema.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/painel/agente_local.hpp"

namespace visualizador {

base::Vazio alterarAgente(const std::function<void(base::Json&)>& mudar) {
  const std::string caminho = caminhoAgente();
  if (caminho.empty()) return base::falha("a pasta de configuração não está definida");
  auto texto = plataforma::lerArquivoPrivado(caminho);
  if (!texto) return base::falha(texto.error());
  auto j = base::lerJson(*texto);
  if (!j) return base::falha(j.error());
  if (!j->is_object()) return base::falha("agente.json não guarda um objeto JSON");
  mudar(*j);
  return plataforma::escreverPrivado(caminho, base::escreverJson(*j, 2));
}

base::Resultado<conta::Resposta> vincularEste(const std::string& servidor, const std::string& token,
                                              const seguranca::Chave32& chaveConta, const std::string& id,
                                              const PedirConta& pedir) {
  conta::Pedido p;
  p.Acao = "vincular";
  p.Token = token;
  p.ID = id;
  p.Nome = plataforma::nomeComputador();
  auto r = pedir(servidor, p, true);
  if (!r) return r;
  const std::string impressao = impressaoDe(servidor);
  auto e = alterarAgente([&](base::Json& j) {
    auto s = j.find("servidor");
    if (s == j.end() || !s->is_string() || s->get<std::string>() != servidor) {
      j["servidor"] = servidor;
      j["impressao_servidor"] = impressao;
    }
    j["conta"] = r->Email;
    j["chave_conta"] = base::hex(chaveConta);
    j["segredo"] = r->Segredo;
  });
  if (!e) return base::falha(e.error());
  return r;
}

}  // namespace visualizador

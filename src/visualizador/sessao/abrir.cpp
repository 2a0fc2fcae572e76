#include <array>
#include <chrono>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/segredo.hpp"
#include "direto/encontrar.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tls.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/login.hpp"
#include "visualizador/maquina_id.hpp"
#include "visualizador/sessao/chave_fundo.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

namespace {

const char* erroNaoProvou = "o computador não provou que conhece a senha: possível interceptação";

}  // namespace

base::Vazio conexao::enviar(std::uint8_t tipo, base::Visao dados) {
  std::lock_guard t(mu);
  if (!c) return base::falha(base::Erro::fechado());
  return protocolo::Escrever(*c, tipo, dados);
}

void conexao::fechar() {
  if (!c) return;
  // A write stuck beneath (a relay that stopped reading) fails now, so the goodbye is skipped
  // instead of waited for; with no write under way this changes nothing.
  c->definirPrazoEscrita(rede::Relogio::now());
  c->fechar();
}

std::string jsonOla(const std::string& servidor) {
  base::JsonOrdenado ola = base::JsonOrdenado::object();
  if (auto login = carregarLogin(); login && login->Servidor == servidor && !login->Token.empty())
    ola["token"] = login->Token;
  if (auto maquina = maquinaID(); !maquina.empty()) ola["maquina"] = maquina;
  ola["aparelho"] = "windows";  // what the server and agents expect of this viewer
  return base::escreverJson(ola);
}

base::Resultado<std::unique_ptr<conexao>> abrir(const std::string& servidor, const std::string& id,
                                                CalcularChave calcularChave, std::uint8_t modo,
                                                const OpcoesSessao& opcoes,
                                                const std::function<void()>& enquantoDeriva) {
  ChaveDeFundo chave(std::move(calcularChave));

  auto tls = rede::discarTLS(servidor, seguranca::ConfigCliente(impressaoDe(servidor), aprenderImpressao(servidor)),
                             opcoes.limiteConexao);
  if (!tls) return base::falha(tls.error());
  rede::FluxoPtr externa = std::move(*tls);
  externa->definirPrazo(rede::Relogio::now() + opcoes.prazoEtapa);

  std::string ola = id + "\n" + jsonOla(servidor);
  if (auto e = protocolo::Escrever(*externa, protocolo::TipoOlaVisualizador, base::visao(ola)); !e) {
    externa->fechar();
    return base::falha(e.error());
  }
  auto resposta = protocolo::esperar(*externa, protocolo::TipoOK);
  if (!resposta) {
    externa->fechar();
    return base::falha(resposta.error());
  }
  std::string token = protocolo::separarToken(*resposta);

  // The channel the inner session runs in: the server connection itself, or the direct path.
  rede::FluxoPtr canal;
  std::string caminho = caminhoServidor;
  if (!token.empty()) {
    std::uint8_t decisao = 0;
    if (!opcoes.semDireto) {
      auto direto = direto::Encontrar(servidor, token, direto::PapelVisualizador, opcoes.prazoEncontro);
      if (direto) {
        canal = std::move(*direto);
        decisao = 1;
        caminho = caminhoDireto;
      } else {
        base::registrar("caminho direto: " + direto.error().texto);
      }
    }
    std::array<std::uint8_t, 1> dados{decisao};
    if (auto e = protocolo::Escrever(*externa, protocolo::TipoCaminho, dados); !e) {
      if (canal) canal->fechar();
      externa->fechar();
      return base::falha(e.error());
    }
    if (decisao == 1) {
      externa->fechar();
      externa.reset();
    }
  }
  if (!canal) canal = std::move(externa);
  base::registrar("caminho: " + caminho);

  canal->definirPrazo(rede::Relogio::now() + opcoes.prazoEtapa);
  // From here on the inner session owns the channel (and on the relay path the server
  // connection, which is the same stream): closing it closes everything beneath.
  auto interna = rede::clienteTLS(std::move(canal), seguranca::ConfigPontaCliente());
  if (!interna) return base::falha(interna.error());
  std::unique_ptr<rede::FluxoTLS> c = std::move(*interna);
  auto falhar = [&](base::Erro e) -> base::Resultado<std::unique_ptr<conexao>> {
    c->fechar();
    return base::falha(std::move(e));
  };

  const std::string impAgente = seguranca::Impressao(c->certificadoPar());
  auto desafio = protocolo::esperar(*c, protocolo::TipoDesafio);
  if (!desafio) return falhar(desafio.error());
  if (desafio->size() != 32) return falhar(base::Erro("desafio inválido"));
  const base::Bytes& a = *desafio;

  if (enquantoDeriva && !chave.pronta()) enquantoDeriva();
  const seguranca::Chave32 k = chave.tomar();
  const seguranca::Chave32 v = seguranca::Desafio();
  const seguranca::Chave32 prova = seguranca::Prova(k, "visualizador", impAgente, a, v);
  base::Bytes senha;
  senha.reserve(65);
  senha.insert(senha.end(), v.begin(), v.end());
  senha.insert(senha.end(), prova.begin(), prova.end());
  senha.push_back(modo);
  auto escrita = protocolo::Escrever(*c, protocolo::TipoSenha, senha);
  base::apagarMemoria(senha.data(), senha.size());  // it holds the proof
  if (!escrita) return falhar(escrita.error());

  auto provaAgente = protocolo::esperar(*c, protocolo::TipoOK);
  if (!provaAgente) return falhar(provaAgente.error());
  const seguranca::Chave32 esperada = seguranca::Prova(k, "agente", impAgente, a, v);
  if (!seguranca::iguais(*provaAgente, esperada)) return falhar(base::Erro(erroNaoProvou));

  c->definirPrazo(rede::semPrazo);
  auto sessao = std::make_unique<conexao>();
  sessao->c = std::move(c);
  sessao->caminho = caminho;
  return sessao;
}

}  // namespace visualizador

// servidor: the meeting point of viewers and agents, and the account service.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "../comum/linha.hpp"
#include "../comum/sinais.hpp"
#include "arquivos.hpp"
#include "banco.hpp"
#include "base/endereco.hpp"
#include "base/flags.hpp"
#include "base/log.hpp"
#include "identidade.hpp"
#include "servidor.hpp"

namespace {

std::string pastaPadrao() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/TavelQuimora/servidor";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/TavelQuimora/servidor";
  return "dados-servidor";
}

}  // namespace

int main(int argc, char** argv) {
  ferramentas::bloquearSinais();
  ::umask(077);  // the database and its journal hold account verifiers: owner only
  base::Opcoes b("servidor");
  const auto& porta = b.inteiro("porta", 7070, "porta TCP (TLS) e UDP (encontro)");
  const auto& host = b.texto("host", "", "endereço local a ouvir no TCP (vazio: todos)");
  const auto& dados = b.texto("dados", pastaPadrao(), "pasta do certificado, da chave e do banco de contas");
  const auto& site =
      b.texto("site", "https://tavelquimora.example", "endereço do site devolvido nas respostas de conta");
  const auto& validade = b.duracao("validade", std::chrono::hours(720), "validade dos tokens de conta");
  const auto& espera =
      b.duracao("espera", std::chrono::seconds(30), "limite de cada espera na abertura de uma conexão");
  const auto& tokenVazio = b.booleano("token-vazio", false, "responde ao olá do visualizador com token vazio");
  const auto& maxConexoes = b.inteiro("max-conexoes", 512, "conexões simultâneas aceitas");
  const auto& maxPorEndereco =
      b.inteiro("max-por-endereco", 32, "conexões simultâneas aceitas de um mesmo endereço de origem");
  const auto& copia = b.texto("copia-revezamento", "", "grava neste arquivo os bytes revezados (para testes)");
  base::Opcoes::Analise analise;
  if (auto saida = ferramentas::lerLinha(b, argc, argv, analise)) return *saida;
  if (porta < 0 || porta > 65535 || maxConexoes < 1 || maxPorEndereco < 1 || validade.count() <= 0 ||
      espera.count() <= 0)
    return ferramentas::linhaMalFormada(b, "valor fora do intervalo");

  if (auto r = servidor::criarPasta(dados); !r) {
    base::registrar(r.error().texto);
    return 1;
  }
  auto identidade = servidor::carregarIdentidade(dados);
  if (!identidade) {
    base::registrar(identidade.error().texto);
    return 1;
  }
  auto banco = servidor::Banco::abrir(dados + "/contas.db");
  if (!banco) {
    base::registrar(banco.error().texto);
    return 1;
  }

  servidor::Opcoes o;
  o.endereco = base::juntarHostPorta(host.empty() ? "0.0.0.0" : host, std::to_string(porta));
  o.site = site;
  o.validade = std::chrono::duration_cast<std::chrono::seconds>(validade);
  if (o.validade.count() < 1) o.validade = std::chrono::seconds(1);
  o.espera = std::chrono::duration_cast<std::chrono::milliseconds>(espera);
  o.tokenVazio = tokenVazio;
  o.maxConexoes = maxConexoes;
  o.maxPorOrigem = maxPorEndereco;
  o.copiaRevezamento = copia;

  servidor::Servidor s(o, *identidade, **banco);
  if (auto r = s.iniciar(); !r) {
    base::registrar(r.error().texto);
    return 1;
  }
  ferramentas::EsperaSinal sinal([&s](int) {
    base::registrar("sinal recebido, parando");
    s.parar();
  });
  s.rodar();
  return 0;
}

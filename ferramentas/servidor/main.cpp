// servidor: the meeting point of viewers and agents, and the account service.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "../comum/bandeiras.hpp"
#include "../comum/sinais.hpp"
#include "arquivos.hpp"
#include "banco.hpp"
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
  int porta = 7070;
  std::string host;
  std::string dados = pastaPadrao();
  std::string site = "https://tavelquimora.example";
  std::chrono::nanoseconds validade = std::chrono::hours(720);
  std::chrono::nanoseconds espera = std::chrono::seconds(30);
  bool tokenVazio = false;
  int maxConexoes = 512;
  std::string copia;

  ferramentas::Bandeiras b("servidor");
  b.inteiro("porta", &porta, "porta TCP (TLS) e UDP (encontro)");
  b.texto("host", &host, "endereço local a ouvir no TCP (vazio: todos)");
  b.texto("dados", &dados, "pasta do certificado, da chave e do banco de contas");
  b.texto("site", &site, "endereço do site devolvido nas respostas de conta");
  b.duracao("validade", &validade, "validade dos tokens de conta");
  b.duracao("espera", &espera, "limite de cada espera na abertura de uma conexão");
  b.logico("token-vazio", &tokenVazio, "responde ao olá do visualizador com token vazio");
  b.inteiro("max-conexoes", &maxConexoes, "conexões simultâneas aceitas");
  b.texto("copia-revezamento", &copia, "grava neste arquivo os bytes revezados (para testes)");
  b.analisar(argc, argv);
  if (porta < 0 || porta > 65535 || maxConexoes < 1 || validade.count() <= 0 || espera.count() <= 0) {
    std::fprintf(stderr, "valor fora do intervalo\n");
    b.uso();
    return 2;
  }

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
  o.endereco = (host.empty() ? std::string("0.0.0.0") : (host.find(':') != std::string::npos ? "[" + host + "]" : host)) +
               ":" + std::to_string(porta);
  o.site = site;
  o.validade = std::chrono::duration_cast<std::chrono::seconds>(validade);
  if (o.validade.count() < 1) o.validade = std::chrono::seconds(1);
  o.espera = std::chrono::duration_cast<std::chrono::milliseconds>(espera);
  o.tokenVazio = tokenVazio;
  o.maxConexoes = maxConexoes;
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

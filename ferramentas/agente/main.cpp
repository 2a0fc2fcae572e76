// agente: the far end of every session; draws a synthetic desktop and logs the input it gets.
#include <cstdio>
#include <string>

#include "../comum/bandeiras.hpp"
#include "../comum/sinais.hpp"
#include "agente.hpp"
#include "base/log.hpp"
#include "configuracao.hpp"
#include "instalar.hpp"

int main(int argc, char** argv) {
  ferramentas::bloquearSinais();
  agente::Opcoes o;
  std::string registro;
  bool instalar = false, silencioso = false;
  ferramentas::Bandeiras b("agente");
  b.texto("servidor", &o.servidor, "servidor host:porta (vazio: o do agente.json, senão o padrão)");
  b.inteiro("largura", &o.largura, "largura da tela em pixels");
  b.inteiro("altura", &o.altura, "altura da tela em pixels");
  b.inteiro("qps", &o.qps, "quadros por segundo");
  b.inteiro("qualidade", &o.qualidade, "qualidade JPEG (1 a 100)");
  b.texto("registro", &registro, "arquivo onde cada evento de entrada recebido vira uma linha JSON");
  b.logico("instalar", &instalar, "cria a configuração e inicia o agente em segundo plano");
  b.logico("silencioso", &silencioso, "com -instalar: nada na saída");
  b.analisar(argc, argv);
  if (o.largura < 16 || o.altura < 16 || o.largura > 8192 || o.altura > 8192 || o.qps < 1 || o.qps > 1000 ||
      o.qualidade < 1 || o.qualidade > 100) {
    std::fprintf(stderr, "valor fora do intervalo\n");
    b.uso();
    return 2;
  }

  const std::string pasta = agente::pastaDoPrograma();
  if (pasta.empty()) {
    base::registrar("sem pasta de configuração: defina HOME ou XDG_CONFIG_HOME");
    return 1;
  }
  o.caminhoConfig = pasta + "/agente.json";
  auto config = agente::prepararConfiguracao(o.caminhoConfig);
  if (!config) {
    base::registrar(config.error().texto);
    return 1;
  }

  if (instalar) {
    // The detached agent gets the same options, less the two that brought us here.
    std::vector<std::string> repassar;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      std::string nome = a.substr(a.find_first_not_of('-'));
      nome = nome.substr(0, nome.find('='));
      if (nome == "instalar" || nome == "silencioso") continue;
      repassar.push_back(a);
    }
    auto r = agente::instalar(pasta, repassar);
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().texto.c_str());
      return 1;
    }
    if (!silencioso) std::printf("acesso ligado: computador %s\n", config->id.c_str());
    return 0;
  }

  auto trava = agente::Trava::tomar(agente::caminhoTrava(pasta));
  if (!trava) {
    base::registrar(trava.error().texto);
    return 1;
  }
  agente::RegistroEntrada entrada;
  if (!registro.empty())
    if (auto r = entrada.abrir(registro); !r) {
      base::registrar(r.error().texto);
      return 1;
    }
  auto identidade = rede::gerarIdentidade("agente");
  if (!identidade) {
    base::registrar(identidade.error().texto);
    return 1;
  }

  agente::Agente a(o, *identidade, entrada);
  ferramentas::EsperaSinal sinal([&a](int) {
    base::registrar("sinal recebido, parando");
    a.parar();
  });
  base::registrar("agente " + config->id + " iniciado");
  a.rodar();
  base::registrar("agente parado");
  return 0;
}

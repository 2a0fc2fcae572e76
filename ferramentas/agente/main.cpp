// agente: the far end of every session; serves a synthetic desktop, or an X display's with the input
// injected, and logs the input it gets.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../comum/linha.hpp"
#include "../comum/sinais.hpp"
#include "agente.hpp"
#include "autostart.hpp"
#include "base/flags.hpp"
#include "base/log.hpp"
#include "chave.hpp"
#include "configuracao.hpp"
#include "instalar.hpp"
#include "plataforma/console.hpp"
#include "plataforma/pastas.hpp"
#include "plataforma/protecao.hpp"
#include "x11.hpp"

int main(int argc, char** argv) {
  ferramentas::bloquearSinais();
  // Before agente.json is read: a core file of ours would hold this computer's password.
  if (auto r = plataforma::protegerProcesso(); !r) base::registrar(r.error().texto);
  // UTF-8 in and out on every system: Windows hands main() its arguments in the ANSI code page.
  plataforma::prepararSaidas();
  std::vector<std::string> argumentos = plataforma::argumentosDaLinha(argc, argv);
  if (!argumentos.empty()) argumentos.erase(argumentos.begin());
  agente::Opcoes o;
  base::Opcoes b("agente");
  const auto& servidor =
      b.texto("servidor", o.servidor, "servidor host:porta (vazio: o do agente.json, senão o padrão)");
  const auto& largura = b.inteiro("largura", o.largura, "largura da tela em pixels");
  const auto& altura = b.inteiro("altura", o.altura, "altura da tela em pixels");
  const auto& qps = b.inteiro("qps", o.qps, "quadros por segundo");
  const auto& qualidade = b.inteiro("qualidade", o.qualidade, "qualidade JPEG (1 a 100)");
  const auto& tela = b.texto(
      "tela", "sintetica", "sintetica: uma área de trabalho desenhada; x11: a tela do display X (DISPLAY ou -display)");
  const auto& display = b.texto("display", "", "com -tela x11: o display X servido (vazio: o de DISPLAY)");
  const auto& registro = b.texto("registro", "", "arquivo onde cada evento de entrada recebido vira uma linha JSON");
  const auto& instalar = b.booleano("instalar", false, "cria a configuração e inicia o agente em segundo plano");
  const auto& silencioso = b.booleano("silencioso", false, "com -instalar: nada na saída");
  base::Opcoes::Analise analise;
  if (auto saida = ferramentas::lerLinha(b, argumentos, analise)) return *saida;
  if (largura < 16 || altura < 16 || largura > 8192 || altura > 8192 || qps < 1 || qps > 1000 || qualidade < 1 ||
      qualidade > 100)
    return ferramentas::linhaMalFormada(b, "valor fora do intervalo");
  if (tela != "sintetica" && tela != "x11") return ferramentas::linhaMalFormada(b, "-tela: sintetica ou x11");
  if (!display.empty() && tela != "x11") return ferramentas::linhaMalFormada(b, "-display só vale com -tela x11");
  o.servidor = servidor;
  o.largura = largura;
  o.altura = altura;
  o.qps = qps;
  o.qualidade = qualidade;
  o.x11 = tela == "x11";
  if (o.x11) {
    // The display is fixed here, once: every session serves this one, as the user who started us.
    const char* ambiente = std::getenv("DISPLAY");
    o.display = !display.empty() ? std::string(display) : std::string(ambiente ? ambiente : "");
  }

  const std::string pasta = plataforma::pastaDoPrograma();
  if (pasta.empty()) {
#ifdef _WIN32
    base::registrar("sem pasta de configuração: defina APPDATA");
#else
    base::registrar("sem pasta de configuração: defina HOME ou XDG_CONFIG_HOME");
#endif
    return 1;
  }
  o.caminhoConfig = agente::naPasta(pasta, "agente.json");
  auto config = agente::prepararConfiguracao(o.caminhoConfig);
  if (!config) {
    base::registrar(config.error().texto);
    return 1;
  }

  if (instalar) {
    // The detached agent gets the same options as they were written, less the two that brought
    // us here.
    std::vector<std::string> repassar;
    for (const auto& dada : analise.dadas)
      if (dada.nome != "instalar" && dada.nome != "silencioso")
        repassar.insert(repassar.end(), dada.argumentos.begin(), dada.argumentos.end());
    auto exe = agente::instalar(pasta, repassar);
    if (!exe) {
      std::fprintf(stderr, "%s\n", exe.error().texto.c_str());
      return 1;
    }
    // Access stays on across logins: the system starts us again with the same options.
    std::vector<std::string> linha{*exe};
    linha.insert(linha.end(), repassar.begin(), repassar.end());
    if (auto a = agente::escreverAutostart(linha); !a) {
      std::fprintf(stderr, "não programei o início automático: %s\n", a.error().texto.c_str());
      return 1;
    }
    if (!silencioso) std::printf("acesso ligado: computador %s\n", config->id.c_str());
    return 0;
  }

  // A display that does not open, or takes no input, ends us before anything is held.
  if (o.x11) {
    auto d = agente::conferirDisplay(o.display);
    if (!d) {
      base::registrar(d.error().texto);
      return 1;
    }
    base::registrar("servindo a tela do display " + *d);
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
  auto chave = agente::carregarChave(agente::naPasta(pasta, "agente.chave"));
  if (!chave) {
    base::registrar(chave.error().texto);
    return 1;
  }
  o.chave = *chave;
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

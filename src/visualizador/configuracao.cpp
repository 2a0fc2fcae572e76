#include "visualizador/configuracao.hpp"

#include <atomic>
#include <chrono>
#include <optional>

#include "base/json.hpp"
#include "base/log.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/pastas.hpp"
#include "protocolo/mensagens.hpp"

namespace visualizador {

std::string caminhoImpressoes() {
  auto pasta = plataforma::pastaDoPrograma();
  return pasta.empty() ? std::string() : pasta + "/visualizador.json";
}

Impressoes lerImpressoes(std::string_view texto) {
  Impressoes mapa;
  auto j = base::lerJson(texto);
  if (!j || !j->is_object()) return mapa;
  for (const auto& [chave, valor] : j->items())
    if (valor.is_string()) mapa[chave] = valor.get<std::string>();
  return mapa;
}

std::string textoImpressoes(const Impressoes& mapa) {
  base::Json j = base::Json::object();
  for (const auto& [chave, valor] : mapa) j[chave] = valor;
  return base::escreverJson(j, 2);
}

Impressoes carregarImpressoes() {
  auto caminho = caminhoImpressoes();
  if (caminho.empty()) return {};
  auto texto = plataforma::lerArquivoPrivado(caminho);
  if (!texto) return {};
  return lerImpressoes(*texto);
}

namespace {

// The map to change and write back. A file that cannot be read is not written over; one that
// reads but does not decode (a crash, a hand edit) is put aside under another name, never
// deleted, so that its pins can still be recovered by hand, and the log says where.
base::Resultado<Impressoes> carregarParaAlterar() {
  auto caminho = caminhoImpressoes();
  if (caminho.empty()) return base::falha("pasta de configuração desconhecida");
  if (!plataforma::existe(caminho)) return Impressoes{};
  auto texto = plataforma::lerArquivoPrivado(caminho);
  if (!texto) return base::falha(texto.error());
  auto j = base::lerJson(*texto);
  if (j && j->is_object()) return lerImpressoes(*texto);
  auto guardado = plataforma::guardarDeLado(caminho);
  if (!guardado) return base::falha(guardado.error());
  base::registrar("visualizador.json não pôde ser lido e foi guardado como " + *guardado);
  return Impressoes{};
}

// How long a change waits for another process's change of the file to end: one takes milliseconds.
constexpr std::chrono::seconds prazoTrava{5};

// Runs `alterar` (a read of the file, a change, a write back) while no other process of ours does
// the same, so that two first contacts at once do not each write back a map without the other's
// pin. A lock that cannot be had in time is logged and the change goes on without it, as a
// process that crashed holding it must not stop every later one.
base::Vazio comTrava(const std::function<base::Vazio()>& alterar) {
  std::optional<plataforma::Trava> trava;
  if (auto caminho = caminhoImpressoes(); !caminho.empty()) {
    // The lock file lives in the settings folder, which the change makes anyway.
    auto t = [&]() -> base::Resultado<plataforma::Trava> {
      if (auto r = plataforma::criarPastaPrivada(plataforma::pastaDoPrograma()); !r) return base::falha(r.error());
      return plataforma::travar(caminho + ".trava", prazoTrava);
    }();
    if (t)
      trava = std::move(*t);
    else
      base::registrar("visualizador.json alterado sem trava: " + t.error().texto);
  }
  return alterar();
}

}  // namespace

base::Vazio salvarImpressoes(const Impressoes& mapa) {
  auto caminho = caminhoImpressoes();
  if (caminho.empty()) return base::falha("pasta de configuração desconhecida");
  return plataforma::escreverPrivado(caminho, textoImpressoes(mapa));
}

std::string impressaoDe(const std::string& servidor) {
  auto mapa = carregarImpressoes();
  auto it = mapa.find(servidor);
  return it == mapa.end() ? std::string() : it->second;
}

std::function<void(const std::string&)> aprenderImpressao(std::string servidor) {
  return [servidor = std::move(servidor)](const std::string& impressao) {
    auto salvar = [&] {
      return comTrava([&]() -> base::Vazio {
        auto mapa = carregarParaAlterar();
        if (!mapa) return base::falha(mapa.error());
        // Another process may have pinned this address since our caller looked; its pin stands.
        if (auto it = mapa->find(servidor); it != mapa->end() && !it->second.empty()) return {};
        (*mapa)[servidor] = impressao;
        return salvarImpressoes(*mapa);
      });
    };
    // The session goes on without the pin (the user is not told), but the log says it once.
    if (auto r = salvar(); !r) {
      static std::atomic<bool> avisou{false};
      if (!avisou.exchange(true)) base::registrar("não guardei a impressão do servidor: " + r.error().texto);
    }
  };
}

std::string problemaConfiguracao() {
  const auto pasta = plataforma::pastaDoPrograma();
  if (pasta.empty()) return {};
  for (const char* nome : {"visualizador.json", "conta.json", "agente.json"}) {
    if (auto r = plataforma::confiavel(pasta + "/" + nome); !r) return r.error().texto;
  }
  return {};
}

std::string servidorAtual() {
  auto mapa = carregarImpressoes();
  auto it = mapa.find(chaveServidor);
  if (it != mapa.end() && !it->second.empty()) return it->second;
  return protocolo::ServidorPadrao;
}

base::Vazio definirServidor(const std::string& servidor) {
  return comTrava([&]() -> base::Vazio {
    auto mapa = carregarParaAlterar();
    if (!mapa) return base::falha(mapa.error());
    if (!servidor.empty() && servidor != protocolo::ServidorPadrao)
      (*mapa)[chaveServidor] = servidor;
    else
      mapa->erase(chaveServidor);
    return salvarImpressoes(*mapa);
  });
}

}  // namespace visualizador

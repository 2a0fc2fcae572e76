// The local agent as the panel sees it: agente.json, the process list and the executable's place.
#include "visualizador/painel/agente_local.hpp"

#include "base/json.hpp"
#include "base/unicode.hpp"
#include "plataforma/agente.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/pastas.hpp"
#include "plataforma/processos.hpp"

namespace visualizador {
namespace {

struct Campos {
  std::string id, senha, conta;
};

// agente.json holds a few short texts (about a kilobyte in all); anything far larger is not one
// of ours, and reading it every few seconds would cost the panel's thread.
constexpr std::size_t tamanhoMaximoArquivo = 64 * 1024;
// Longer than any real ID, password or e-mail address (254 bytes at most).
constexpr std::size_t tamanhoMaximoCampo = 256;

// The three texts, keys matched without regard to case and the last of equal keys winning, as
// the agent reads them; null reads as empty, another type or a text too long to be real makes
// the file unreadable.
std::optional<Campos> decodificar(std::string_view texto) {
  auto j = base::lerJsonOrdenado(texto);
  if (!j || !j->is_object()) return std::nullopt;
  Campos c;
  for (const auto& [chave, valor] : j->items()) {
    const std::string k = base::minusculas(chave);
    std::string* destino = k == "id" ? &c.id : k == "senha" ? &c.senha : k == "conta" ? &c.conta : nullptr;
    if (!destino) continue;
    if (valor.is_null())
      destino->clear();
    else if (valor.is_string() && valor.get_ref<const std::string&>().size() <= tamanhoMaximoCampo)
      *destino = valor.get<std::string>();
    else
      return std::nullopt;
  }
  return c;
}

}  // namespace

std::string caminhoAgente() {
  const std::string pasta = plataforma::pastaDoPrograma();
  return pasta.empty() ? "" : pasta + "/agente.json";
}

agenteLocal lerAgenteLocal() {
  agenteLocal a;
  if (const std::string caminho = caminhoAgente(); !caminho.empty()) {
    if (auto texto = plataforma::lerArquivoPrivado(caminho, tamanhoMaximoArquivo)) {
      if (auto c = decodificar(*texto); c && !c->id.empty()) {
        a.existe = true;
        a.ID = c->id;
        a.Senha = c->senha;
        a.Conta = c->conta;
      }
    }
  }
  a.rodando = plataforma::processoRodando(plataforma::nomeAgente);
  a.exe = plataforma::acharAgente();
  return a;
}

}  // namespace visualizador

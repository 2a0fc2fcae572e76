// agente.json as anyone may leave it, read by the viewer (the panel's view of this computer's
// agent, and the read-modify-write of linking) and by our agent. Any text gives a reading or
// nothing, never a crash; linking rewrites only the member it changes; and, the file being the
// agent's, the viewer shows the ID and password the agent uses whenever it can read the file. Keys that differ from
// "id", "senha" or "conta" only in case are read differently by the two on purpose, so such files are only checked for
// crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "agente/configuracao.hpp"
#include "base/json.hpp"
#include "base/unicode.hpp"
#include "visualizador/painel/agente_local.hpp"
#include "visualizador/painel/vincular.hpp"

namespace {

std::string caminho;

void gravar(std::string_view texto) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(texto.data(), std::streamsize(texto.size()));
}

// A key the viewer takes for id, senha or conta that is not spelt exactly so.
bool temVariantes(std::string_view texto) {
  auto j = base::lerJsonOrdenado(texto);
  if (!j || !j->is_object()) return false;
  for (const auto& [chave, valor] : j->items()) {
    const std::string k = base::minusculas(chave);
    if ((k == "id" || k == "senha" || k == "conta") && k != chave) return true;
  }
  return false;
}

bool objeto(std::string_view texto) {
  auto j = base::lerJson(texto);
  return j && j->is_object();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // tmpfs where there is one: the writers fsync, which a disk would make the slowest part.
  static char pasta[] = "/dev/shm/tq-fuzz-agenteXXXXXX";
  static char pastaTmp[] = "/tmp/tq-fuzz-agenteXXXXXX";
  char* p = mkdtemp(pasta);
  if (!p) p = mkdtemp(pastaTmp);
  if (!p) std::abort();
  setenv("XDG_CONFIG_HOME", p, 1);
  caminho = visualizador::caminhoAgente();
  if (caminho != agente::pastaDoPrograma() + "/agente.json") std::abort();
  if (!agente::prepararConfiguracao(caminho)) std::abort();  // creates the folder
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  gravar(texto);
  const bool comparar = !temVariantes(texto);

  const auto v = visualizador::lerAgenteLocal();
  if (v.existe && v.ID.empty()) __builtin_trap();
  const auto a = agente::lerConfiguracao(caminho);
  if (a && !a->id.empty() && !objeto(texto)) __builtin_trap();
  if (comparar && v.existe && a && (v.ID != a->id || v.Senha != a->senha || v.Conta != a->conta)) __builtin_trap();

  // Linking: only "conta" changes, and only a file holding an object can be changed.
  const std::string conta = "fuzz@exemplo.com";
  auto e = visualizador::alterarAgente([&](base::Json& j) { j["conta"] = conta; });
  if (bool(e) != objeto(texto)) __builtin_trap();
  if (e) {
    const auto v2 = visualizador::lerAgenteLocal();
    if (comparar && v.existe && (!v2.existe || v2.ID != v.ID || v2.Senha != v.Senha)) __builtin_trap();
    if (v2.existe && comparar && v2.Conta != conta) __builtin_trap();
    const auto a2 = agente::lerConfiguracao(caminho);
    if (!a2 || a2->conta != conta) __builtin_trap();
    if (a && (a2->id != a->id || a2->senha != a->senha || a2->servidor != a->servidor || a2->segredo != a->segredo ||
              a2->chaveConta != a->chaveConta))
      __builtin_trap();
  }

  // The agent starting on this file: once it has what it needs, the viewer shows the same.
  gravar(texto);
  if (auto p = agente::prepararConfiguracao(caminho)) {
    if (p->id.empty() || p->senha.empty()) __builtin_trap();
    // The panel may still find the file unreadable (a "conta" that is not text is the agent's
    // business, not the panel's), but the agent never makes a readable file unreadable.
    const auto v3 = visualizador::lerAgenteLocal();
    if (v.existe && !v3.existe) __builtin_trap();
    if (v3.existe && comparar && (v3.ID != p->id || v3.Senha != p->senha)) __builtin_trap();
  } else if (objeto(texto)) {
    __builtin_trap();
  }
  return 0;
}

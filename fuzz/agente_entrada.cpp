// A viewer's input frames as the agent reads them in a session: frames of any type and size, cut
// anywhere, one after another. Each pointer or key frame becomes exactly one line of the input
// log saying what the frame said, the pointer stays on the picture, and the keys shown are the
// last ones pressed; anything else is skipped and reading goes on.
// Input: width and height selectors (1 byte each, picture 16..8192 as the agent allows), then the
// bytes of the stream.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "agente/eventos.hpp"
#include "apoio/fluxo_memoria.hpp"
#include "base/json.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"

namespace {

std::string caminho;

int extensao(std::uint8_t b) { return b == 0 ? 8192 : 16 + (b - 1) * 32; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char pasta[] = "/dev/shm/tq-fuzz-entradaXXXXXX";
  static char pastaTmp[] = "/tmp/tq-fuzz-entradaXXXXXX";
  char* p = mkdtemp(pasta);
  if (!p) p = mkdtemp(pastaTmp);
  if (!p) std::abort();
  caminho = std::string(p) + "/entrada.jsonl";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 2) return 0;
  const int largura = extensao(dados[0]), altura = extensao(dados[1]);
  testes::FluxoMemoria f(base::Bytes(dados + 2, dados + tamanho));

  ::truncate(caminho.c_str(), 0);
  agente::RegistroEntrada registro;
  if (!registro.abrir(caminho)) std::abort();

  agente::Indicadores ind;
  std::vector<agente::Evento> eventos;
  std::vector<std::string> pressionadas;
  for (;;) {
    auto m = protocolo::Ler(f);
    if (!m) break;
    auto ev = agente::lerEvento(m->tipo, m->dados);
    const bool deles = (m->tipo == protocolo::TipoMouse && m->dados.size() == 7) ||
                       (m->tipo == protocolo::TipoTecla && m->dados.size() == 3);
    if (bool(ev) != deles) __builtin_trap();
    if (!ev) continue;
    agente::registrarEvento(registro, "7", *ev);
    agente::aplicarEvento(*ev, largura, altura, ind);
    eventos.push_back(*ev);
    if (ev->tipo == agente::Evento::Tipo::Tecla && (ev->flags & protocolo::TeclaPressionada))
      pressionadas.push_back(agente::nomeTecla(ev->vk));
    if (ind.cursorX < 0 || ind.cursorX >= largura || ind.cursorY < 0 || ind.cursorY >= altura) __builtin_trap();
  }

  std::string esperado;
  const std::size_t de =
      pressionadas.size() > agente::teclasMostradas ? pressionadas.size() - agente::teclasMostradas : 0;
  for (std::size_t i = de; i < pressionadas.size(); ++i) esperado += pressionadas[i] + " ";
  if (ind.textoTeclas != esperado) __builtin_trap();

  // The log: one JSON object per event, in order, saying exactly what the event said.
  std::ifstream arq(caminho);
  std::string linha;
  std::size_t i = 0;
  while (std::getline(arq, linha)) {
    if (i >= eventos.size()) __builtin_trap();
    auto j = base::lerJson(linha);
    if (!j || !j->is_object() || base::textoDe(*j, "sessao") != "7") __builtin_trap();
    const auto& e = eventos[i++];
    if (e.tipo == agente::Evento::Tipo::Mouse) {
      if (base::textoDe(*j, "tipo") != "mouse" || (*j)["x"] != e.x || (*j)["y"] != e.y || (*j)["acao"] != e.acao ||
          (*j)["roda"] != e.roda)
        __builtin_trap();
    } else if (base::textoDe(*j, "tipo") != "tecla" || (*j)["vk"] != e.vk || (*j)["flags"] != e.flags) {
      __builtin_trap();
    }
  }
  if (i != eventos.size()) __builtin_trap();
  return 0;
}

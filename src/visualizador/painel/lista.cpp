// The computer list: rows, their Connect button, scrolling, the pointer and the row menu.
#include <cstdio>

#include "visualizador/painel/painel.hpp"

namespace visualizador {

int painel::larguraLista() const { return tamanhoLista.largura; }
int painel::alturaLista() const { return tamanhoLista.altura; }

int painel::linhaEm(int y) const {
  if (y < 0) return -1;
  const long long i = (static_cast<long long>(y) + rolagem) / alt();
  return i < static_cast<long long>(dispositivos.size()) ? static_cast<int>(i) : -1;
}

bool painel::temBotao(const conta::Dispositivo& d) const { return d.Online && d.ID != local.ID; }

painel::caixa painel::botaoDaLinha(int i, int w) const {
  caixa c{};
  c.bw = n(96);
  c.bh = n(34);
  c.bx = w - n(16) - c.bw;
  c.by = i * alt() + (alt() - c.bh) / 2 - rolagem;
  return c;
}

namespace {
bool dentro(const painel::caixa& c, int x, int y) {
  return c.bx <= x && x < c.bx + c.bw && c.by <= y && y < c.by + c.bh;
}
}  // namespace

void painel::limitarRolagem() {
  const long long maximo = static_cast<long long>(dispositivos.size()) * alt() - alturaLista();
  if (rolagem > maximo) rolagem = static_cast<int>(maximo);
  if (rolagem < 0) rolagem = 0;
}

void painel::mostrarLista(const conta::Resposta& r) {
  resposta = r;
  dispositivos = r.Dispositivos;
  limitarRolagem();
  if (statusErro) {
    status.clear();
    statusErro = false;
  }
  posicionar();
}

void painel::listaMovimento(int, int y) {
  const int i = linhaEm(y);
  rastreando = true;
  if (i != sobre) {
    sobre = i;
    hwnd->invalidar(lista);
  }
}

void painel::listaSaida() {
  rastreando = false;
  sobre = -1;
  hwnd->invalidar(lista);
}

bool painel::listaMao(int x, int y) const {
  const int i = linhaEm(y);
  return i >= 0 && temBotao(dispositivos[i]) && dentro(botaoDaLinha(i, larguraLista()), x, y);
}

void painel::listaClique(int x, int y) {
  if (listaMao(x, y)) conectar(conta::Dispositivo(dispositivos[linhaEm(y)]));
}

void painel::listaDuploClique(int, int y) {
  if (int i = linhaEm(y); i >= 0) conectar(conta::Dispositivo(dispositivos[i]));
}

void painel::listaCliqueDireito(int x, int y) {
  if (int i = linhaEm(y); i >= 0) menuLinha(x, y, dispositivos[i]);
}

void painel::roda(int delta) {
  rolagem -= static_cast<int>(static_cast<long long>(delta) * alt() / 120);
  limitarRolagem();
  hwnd->invalidar(lista);
}

void painel::menuLinha(int x, int y, const conta::Dispositivo& linha) {
  // The menu runs its own loop, in which a refresh may replace the list: keep this row's copy.
  const conta::Dispositivo d = linha;
  const int escolha = hwnd->menu({{1, "Conectar", temBotao(d)}, {2, "Tirar da lista", true}}, x, y);
  if (escolha == 1)
    conectar(d);
  else if (escolha == 2)
    remover(d);
}

std::string vistoHa(std::int64_t visto, std::int64_t agora) {
  if (visto == 0) return "";
  const std::int64_t idade = agora - visto;
  char s[64];
  if (idade < 60) return " agora há pouco";
  if (idade < 3600)
    std::snprintf(s, sizeof s, " há %lld min", static_cast<long long>(idade / 60));
  else if (idade < 48 * 3600)
    std::snprintf(s, sizeof s, " há %lld h", static_cast<long long>(idade / 3600));
  else
    std::snprintf(s, sizeof s, " há %lld dias", static_cast<long long>(idade / 3600 / 24));
  return s;
}

}  // namespace visualizador

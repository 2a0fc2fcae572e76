// The computer list's client area: a row per computer with its dot, name, ID and state, the
// highlight under the pointer, the Connect buttons and, when the rows do not fit, a thumb.
#include <ctime>
#include <string>

#include "base/exibivel.hpp"
#include "visualizador/formatar.hpp"
#include "visualizador/janelas/painel/escrita.hpp"

namespace visualizador {

namespace {

constexpr const char* textoCarregando = "Carregando…";
constexpr const char* textoListaVazia =
    "Nenhum computador na sua lista ainda.\n\nNo computador que você quer acessar, abra o Tavel Quimora, entre "
    "nesta conta e clique em Adicionar.";

std::string detalhe(const conta::Dispositivo& d, std::int64_t agora) {
  return formatarID(d.ID) + "  ·  " + (d.Online ? std::string("online") : "desligado" + vistoHa(d.Visto, agora));
}

}  // namespace

void painel::pintarLista(plataforma::Contexto& dc, int w, int h) const {
  preencher(dc, 0, 0, w, h, corBranco);
  if (dispositivos.empty()) {
    // An empty Email means no reply yet: the list is not known to be empty.
    escrever(dc, f.pequena, resposta.Email.empty() ? textoCarregando : textoListaVazia, n(40), n(40), w - n(80),
             h - n(60), corCinza, dtQuebra | dtCentro);
    return;
  }

  const int a = alt();
  const int linhas = static_cast<int>(dispositivos.size());
  auto topo = [&](int i) { return i * a - rolagem; };
  auto visivel = [&](int i) { return topo(i) + a >= 0 && topo(i) <= h; };

  desenho g = novoDesenho(dc);
  for (int i = 0; i < linhas; ++i) {
    if (!visivel(i)) continue;
    const conta::Dispositivo& d = dispositivos[i];
    const int y = topo(i);
    if (i == sobre) {
      g.retangulo(e(8), y + n(2), w - e(16), a - n(4), e(8), corGelo);
    } else if (i > 0 && i - 1 != sobre) {
      // No line against the highlight: it would cut into its rounded edge.
      g.retangulo(e(20), y, w - e(40), e(1), 0, corLinha);
    }
    g.circulo(e(24), a / 2 + y - e(5), e(10), d.Online ? corVerde : corCinzaClaro);
    if (temBotao(d)) {
      const caixa c = botaoDaLinha(i, w);
      g.retangulo(c.bx, c.by, c.bw, c.bh, e(8), corAzul);
    }
  }
  const long long total = static_cast<long long>(linhas) * a;
  if (h < total) {
    const long long barra = static_cast<long long>(h) * h / total;
    const long long pos = rolagem * (h - barra) / (total - h);
    g.retangulo(w - e(6), static_cast<double>(pos) + e(2), e(4), static_cast<double>(barra) - e(4), e(2), corLinha);
  }
  g.fechar();

  const std::int64_t agora = dep.agora ? dep.agora() : static_cast<std::int64_t>(std::time(nullptr));
  const int xTexto = n(44), wTexto = w - n(130) - xTexto;
  for (int i = 0; i < linhas; ++i) {
    if (!visivel(i)) continue;
    const conta::Dispositivo& d = dispositivos[i];
    const int y = topo(i);
    // Names and details come from the service: painted without control characters, at most 1 KiB.
    escrever(dc, f.nome, base::textoExibivel(d.Nome), xTexto, y + n(11), wTexto, n(22), corNoite,
             dtUmaLinha | dtReticencias);
    escrever(dc, f.pequena, base::textoExibivel(detalhe(d, agora)), xTexto, y + n(34), wTexto, n(20), corCinza,
             dtUmaLinha | dtReticencias);
    if (d.ID == local.ID) {
      escrever(dc, f.pequena, "este computador", w - n(150), y, n(134), a, corCinza, dtUmaLinha | dtMeio | dtDireita);
    } else if (temBotao(d)) {
      const caixa c = botaoDaLinha(i, w);
      escrever(dc, f.botao, "Conectar", c.bx, c.by, c.bw, c.bh, corBranco, dtUmaLinha | dtMeio | dtCentro);
    }
  }
}

}  // namespace visualizador

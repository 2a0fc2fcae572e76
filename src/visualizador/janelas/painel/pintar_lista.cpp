// The computer list's client area: a row per computer with its dot, name, ID and state, the
// highlight under the pointer, the Connect buttons and, when the rows do not fit, a thumb.
#include <ctime>
#include <string>

#include "base/exibivel.hpp"
#include "visualizador/formatar.hpp"
#include "visualizador/janelas/painel/escrita.hpp"
#include "visualizador/janelas/painel/pintura.hpp"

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

void pintarLista(const painel& p, contexto& dc, int w, int h) {
  preencher(dc, 0, 0, w, h, corBranco);
  if (p.dispositivos.empty()) {
    // An empty Email means no reply yet: the list is not known to be empty.
    escrever(dc, p.f.pequena, p.resposta.Email.empty() ? textoCarregando : textoListaVazia, p.n(40), p.n(40),
             w - p.n(80), h - p.n(60), corCinza, dtQuebra | dtCentro);
    return;
  }

  const int a = p.alt();
  const int linhas = static_cast<int>(p.dispositivos.size());
  auto topo = [&](int i) { return i * a - p.rolagem; };
  auto visivel = [&](int i) { return topo(i) + a >= 0 && topo(i) <= h; };

  desenho g = novoDesenho(dc);
  for (int i = 0; i < linhas; ++i) {
    if (!visivel(i)) continue;
    const conta::Dispositivo& d = p.dispositivos[i];
    const int y = topo(i);
    if (i == p.sobre) {
      g.retangulo(p.e(8), y + p.n(2), w - p.e(16), a - p.n(4), p.e(8), corGelo);
    } else if (i > 0 && i - 1 != p.sobre) {
      // No line against the highlight: it would cut into its rounded edge.
      g.retangulo(p.e(20), y, w - p.e(40), p.e(1), 0, corLinha);
    }
    g.circulo(p.e(24), a / 2 + y - p.e(5), p.e(10), d.Online ? corVerde : corCinzaClaro);
    if (p.temBotao(d)) {
      const painel::caixa c = p.botaoDaLinha(i, w);
      g.retangulo(c.bx, c.by, c.bw, c.bh, p.e(8), corAzul);
    }
  }
  const long long total = static_cast<long long>(linhas) * a;
  if (h < total) {
    const long long barra = static_cast<long long>(h) * h / total;
    const long long pos = p.rolagem * (h - barra) / (total - h);
    g.retangulo(w - p.e(6), static_cast<double>(pos) + p.e(2), p.e(4), static_cast<double>(barra) - p.e(4), p.e(2),
                corLinha);
  }
  g.fechar();

  const std::int64_t agora = p.dep.agora ? p.dep.agora() : static_cast<std::int64_t>(std::time(nullptr));
  const int xTexto = p.n(44), wTexto = w - p.n(130) - xTexto;
  for (int i = 0; i < linhas; ++i) {
    if (!visivel(i)) continue;
    const conta::Dispositivo& d = p.dispositivos[i];
    const int y = topo(i);
    // Names and details come from the service: painted without control characters, at most 1 KiB.
    escrever(dc, p.f.nome, base::textoExibivel(d.Nome), xTexto, y + p.n(11), wTexto, p.n(22), corNoite,
             dtUmaLinha | dtReticencias);
    escrever(dc, p.f.pequena, base::textoExibivel(detalhe(d, agora)), xTexto, y + p.n(34), wTexto, p.n(20), corCinza,
             dtUmaLinha | dtReticencias);
    if (d.ID == p.local.ID) {
      escrever(dc, p.f.pequena, "este computador", w - p.n(150), y, p.n(134), a, corCinza,
               dtUmaLinha | dtMeio | dtDireita);
    } else if (p.temBotao(d)) {
      const painel::caixa c = p.botaoDaLinha(i, w);
      escrever(dc, p.f.botao, "Conectar", c.bx, c.by, c.bw, c.bh, corBranco, dtUmaLinha | dtMeio | dtCentro);
    }
  }
}

}  // namespace visualizador

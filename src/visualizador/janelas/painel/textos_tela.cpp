// The content area's texts: each screen's title and subtitle, field labels, the connect
// card, the strip offering to add this computer, and the status line.
#include <string>

#include "protocolo/mensagens.hpp"
#include "visualizador/janelas/painel/escrita.hpp"

namespace visualizador {

namespace {

void titulo(const painel& p, contexto& dc, std::string_view texto, std::string_view subtitulo) {
  escreverEm(p, dc, p.f.titulo, texto, cx, 28, 366, 34, corNoite, dtUmaLinha);
  escreverEm(p, dc, p.f.pequena, subtitulo, cx, 64, cl, 20, corCinza, dtUmaLinha | dtReticencias);
}

void rotulo(const painel& p, contexto& dc, std::string_view texto, int x, int y) {
  escreverEm(p, dc, p.f.pequena, texto, x, y, 300, 18, corCinza, dtUmaLinha);
}

// The card to connect without an account, whose top is c; its fields sit 60 below it.
void cartaoConectar(const painel& p, contexto& dc, int c) {
  escreverEm(p, dc, p.f.nome, "Conectar sem conta", 312, c + 14, 300, 22, corNoite, dtUmaLinha);
  rotulo(p, dc, "ID do computador", 312, c + 40);
  rotulo(p, dc, "Senha do computador", 504, c + 40);
}

// Where the status line starts on each screen: under the screen's last card.
int topoStatus(visualizador::tela t) {
  switch (t) {
    case telaConta:
      return 488;
    case telaConfig:
      return 320;
    default:
      return 452;
  }
}

void status(const painel& p, contexto& dc) {
  std::string texto = p.status;
  const std::uint32_t cor = p.statusErro ? corErro : corCinza;
  if (texto.empty() && p.tela == telaConta && !p.dispositivos.empty())
    texto = "Dica: clique com o botão direito num computador para mais opções.";
  if (texto.empty()) return;
  const int topo = topoStatus(p.tela);
  escreverEm(p, dc, p.f.pequena, texto, cx, topo, cl, 532 - topo, cor, dtQuebra);
}

}  // namespace

void textosTela(const painel& p, contexto& dc) {
  switch (p.tela) {
    case telaLogin:
      titulo(p, dc, "Entre na sua conta", "Seus computadores numa lista, a um clique de distância.");
      rotulo(p, dc, "E-mail", 312, 112);
      rotulo(p, dc, "Senha", 312, 180);
      cartaoConectar(p, dc, 316);
      break;
    case telaConta:
      titulo(p, dc, "Meus computadores", p.login.Email);
      if (p.mostrarFaixa())
        escreverEm(p, dc, p.f.pequena, "Este computador ainda não está na sua lista.", 310, 92, 336, 48, corNoite,
                   dtMeio | dtUmaLinha);
      cartaoConectar(p, dc, 356);
      break;
    case telaConfig:
      titulo(p, dc, "Configurações", "Só mude se a Veltrano pedir.");
      rotulo(p, dc, "Servidor", 312, 112);
      escreverEm(p, dc, p.f.pequena,
                 "Em branco, usa o servidor da Veltrano (" + protocolo::ServidorPadrao +
                     "). Trocar o servidor sai da conta neste computador.",
                 312, 180, 456, 56, corCinza, dtQuebra);
      break;
  }
  status(p, dc);
}

}  // namespace visualizador

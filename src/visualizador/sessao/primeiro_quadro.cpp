#include "visualizador/sessao/primeiro_quadro.hpp"

#include <chrono>

#include "base/duracao.hpp"
#include "base/log.hpp"
#include "protocolo/entrada.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "visualizador/sessao/imagem.hpp"

namespace visualizador {
namespace {

constexpr int maxQuadros = 5;
constexpr std::chrono::seconds prazoTeste{20};

}  // namespace

base::Vazio salvarPrimeiroQuadro(conexao& sessao, const std::string& caminho) {
  const auto inicio = rede::Relogio::now();
  sessao.c->definirPrazoLeitura(inicio + prazoTeste);
  int n = 0;
  while (n < maxQuadros) {
    auto m = protocolo::Ler(*sessao.c);
    if (!m) {
      if (n == 0) return base::falha(m.error());
      break;
    }
    if (m->tipo != protocolo::TipoQuadro) continue;
    protocolo::QuadroTela q;
    if (auto r = protocolo::LerQuadro(m->dados, q); !r && n == 0) return base::falha(r.error());
    if (n == 0) {
      auto img = decodificarJPEG(q.jpeg);
      if (!img) return base::falha(img.error());
      if (auto e = gravarPNG(caminho, *img); !e) return e;
      char linha[160];
      std::snprintf(linha, sizeof linha, "primeiro quadro: %dx%d, %zu KB, em %s", q.largura, q.altura,
                    q.jpeg.size() / 1024, base::textoDuracaoMs(rede::Relogio::now() - inicio).c_str());
      base::registrar(linha);
    }
    ++n;
  }
  base::registrar(std::to_string(n) + " quadros recebidos em " + base::textoDuracaoMs(rede::Relogio::now() - inicio));
  return {};
}

}  // namespace visualizador

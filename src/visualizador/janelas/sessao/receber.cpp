#include "visualizador/janelas/sessao/receber.hpp"

#include <utility>

#include "protocolo/entrada.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"

namespace visualizador {

Pixels guardar(quadro& q, ImagemBGRA&& img) {
  Pixels antigo;
  std::lock_guard trava(q.mu);
  antigo.swap(q.bgra);
  q.bgra = std::move(img.bgra);
  q.largura = img.largura;
  q.altura = img.altura;
  ++q.versao;
  return antigo;
}

void comQuadro(quadro& q, const std::function<void(const std::uint8_t*, int, int, std::uint64_t)>& pintar) {
  std::lock_guard trava(q.mu);
  if (q.largura <= 0 || q.altura <= 0) return;
  if (q.bgra.size() < static_cast<std::size_t>(q.largura) * static_cast<std::size_t>(q.altura) * 4) return;
  pintar(q.bgra.data(), q.largura, q.altura, q.versao);
}

base::Erro receber(conexao& sessao, quadro& q, const std::function<void()>& pedirRepintura,
                   const std::function<bool()>& seguir) {
  // The buffer the last picture replaced: the next one is decoded into it. Two buffers serve
  // the whole session, so memory stays flat however long it runs.
  Pixels livre;
  for (;;) {
    auto m = protocolo::Ler(*sessao.c);
    if (!m) return m.error();
    if (m->tipo != protocolo::TipoQuadro) continue;
    protocolo::QuadroTela tela;
    if (!protocolo::LerQuadro(m->dados, tela)) continue;
    // The picture's own size counts; the two sizes at the head of the payload are not trusted.
    auto img = decodificarJPEG(tela.jpeg, std::move(livre), {q.alvoLargura.load(), q.alvoAltura.load()}, seguir);
    if (!img) {
      // Given up mid-picture: nobody will look at it.
      if (seguir && !seguir()) return base::Erro::fechado();
      continue;
    }
    livre = guardar(q, std::move(*img));
    if (pedirRepintura) pedirRepintura();
  }
}

}  // namespace visualizador

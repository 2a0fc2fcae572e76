#include "protocolo/mensagem.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "protocolo/mensagens.hpp"

namespace protocolo {

namespace {
constexpr std::size_t tamanhoCabecalho = 5;  // type byte and 32-bit length
// The payload's buffer starts at this and doubles as bytes arrive: an announced length is only a
// claim, and a peer that announces 16 MiB and sends nothing must not cost us 16 MiB.
constexpr std::size_t blocoLeitura = 64 * 1024;
}  // namespace

base::Vazio Escrever(rede::Fluxo& f, std::uint8_t tipo, base::Visao dados) {
  // One buffer and one write, so that serialised writers never interleave parts of frames.
  base::Bytes quadro(tamanhoCabecalho + dados.size());
  auto n = static_cast<std::uint32_t>(dados.size());
  quadro[0] = tipo;
  quadro[1] = static_cast<std::uint8_t>(n >> 24);
  quadro[2] = static_cast<std::uint8_t>(n >> 16);
  quadro[3] = static_cast<std::uint8_t>(n >> 8);
  quadro[4] = static_cast<std::uint8_t>(n);
  std::copy(dados.begin(), dados.end(), quadro.begin() + tamanhoCabecalho);
  auto r = f.escrever(quadro);
  if (!r) return base::falha(r.error());
  return {};
}

base::Resultado<Mensagem> Ler(rede::Fluxo& f, std::uint32_t maximo) {
  std::array<std::uint8_t, tamanhoCabecalho> cab{};
  auto r = rede::lerCompleto(f, cab);
  if (!r) return base::falha(r.error());
  std::uint32_t n = (std::uint32_t{cab[1]} << 24) | (std::uint32_t{cab[2]} << 16) | (std::uint32_t{cab[3]} << 8) |
                    std::uint32_t{cab[4]};
  // Checked before allocating: the length comes from the peer.
  if (n > std::min(maximo, TamanhoMaximo)) return base::falha(base::Erro::grandeDemais());
  Mensagem m;
  m.tipo = cab[0];
  std::size_t lido = 0;
  while (lido < n) {
    if (lido == m.dados.size()) {
      const std::size_t novo = std::min<std::size_t>(n, std::max(blocoLeitura, 2 * lido));
      m.dados.reserve(novo);  // exactly: resize alone may round the capacity past the announced length
      m.dados.resize(novo);
    }
    auto k = f.ler(std::span(m.dados).subspan(lido, std::min(m.dados.size() - lido, blocoLeitura)));
    if (!k) {
      // The header is in, so an end here cuts a frame in two.
      if (k.error().e(base::TipoErro::Fim)) return base::falha(base::Erro::fimInesperado());
      return base::falha(k.error());
    }
    lido += *k;
  }
  return m;
}

base::Resultado<base::Bytes> esperar(rede::Fluxo& f, std::uint8_t tipo) {
  auto m = Ler(f);
  if (!m) return base::falha(m.error());
  // A peer's error text wins whatever we were waiting for.
  if (m->tipo == TipoErro) return base::falha(base::texto(m->dados));
  if (m->tipo != tipo) {
    char texto[64];
    std::snprintf(texto, sizeof texto, "resposta inesperada %d", static_cast<int>(m->tipo));
    return base::falha(std::string(texto));
  }
  return std::move(m->dados);
}

std::string separarToken(base::Visao resposta) {
  auto fim = std::find(resposta.begin(), resposta.end(), std::uint8_t{'\n'});
  return std::string(resposta.begin(), fim);
}

}  // namespace protocolo

#include "apoio/fluxo_memoria.hpp"

#include <algorithm>

namespace testes {

FluxoMemoria::FluxoMemoria(base::Bytes entrada, std::size_t porLeitura, base::Erro erroFinal)
    : entrada_(std::move(entrada)),
      porLeitura_(std::max<std::size_t>(porLeitura, 1)),
      erroFinal_(std::move(erroFinal)) {}

base::Resultado<std::size_t> FluxoMemoria::ler(std::span<std::uint8_t> destino) {
  if (fechado_) return base::falha(base::Erro::fechado());
  if (destino.empty()) return std::size_t{0};
  if (pos_ == entrada_.size()) return base::falha(erroFinal_);
  std::size_t n = std::min({destino.size(), porLeitura_, entrada_.size() - pos_});
  std::copy_n(entrada_.begin() + static_cast<std::ptrdiff_t>(pos_), n, destino.begin());
  pos_ += n;
  return n;
}

base::Resultado<std::size_t> FluxoMemoria::escrever(base::Visao dados) {
  if (fechado_) return base::falha(base::Erro::fechado());
  if (erroEscrita_) return base::falha(*erroEscrita_);
  ++escritas_;
  escrito_.insert(escrito_.end(), dados.begin(), dados.end());
  return dados.size();
}

void FluxoMemoria::fechar() { fechado_ = true; }

}  // namespace testes

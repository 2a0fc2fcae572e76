#pragma once
// A stream over bytes in memory, for tests and fuzzing: reads hand out the given input (at most
// `porLeitura` bytes per call, to exercise short reads) and then fail with `erroFinal`; writes
// are kept. No thread safety beyond one reader and one writer that do not share state.
#include <limits>
#include <optional>

#include "rede/fluxo.hpp"

namespace testes {

class FluxoMemoria final : public rede::Fluxo {
 public:
  explicit FluxoMemoria(base::Bytes entrada, std::size_t porLeitura = std::numeric_limits<std::size_t>::max(),
                        base::Erro erroFinal = base::Erro::fim());

  [[nodiscard]] base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override;
  [[nodiscard]] base::Resultado<std::size_t> escrever(base::Visao dados) override;
  void fechar() override;
  void definirPrazo(rede::Instante) override {}
  void definirPrazoLeitura(rede::Instante) override {}
  void definirPrazoEscrita(rede::Instante) override {}
  std::string enderecoLocal() const override { return "memoria"; }
  std::string enderecoRemoto() const override { return "memoria"; }

  // Makes every later write fail with `e`.
  void falharEscritas(base::Erro e) { erroEscrita_ = std::move(e); }
  std::size_t consumido() const { return pos_; }
  const base::Bytes& escrito() const { return escrito_; }
  std::size_t escritas() const { return escritas_; }

 private:
  base::Bytes entrada_;
  std::size_t porLeitura_;
  base::Erro erroFinal_;
  std::size_t pos_ = 0;
  base::Bytes escrito_;
  std::size_t escritas_ = 0;
  std::optional<base::Erro> erroEscrita_;
  bool fechado_ = false;
};

}  // namespace testes

#pragma once
// A stream with two owners. A TLS handshake takes the stream beneath it and destroys it when the
// handshake fails, while the thread that stops the program must still be able to close that same
// stream at any moment. The TLS layer gets this wrapper to own; whoever closes at shutdown keeps
// the shared stream, which therefore lives until both have let go.
#include <memory>
#include <string>

#include "rede/fluxo.hpp"

namespace ferramentas {

class FluxoCompartilhado final : public rede::Fluxo {
 public:
  explicit FluxoCompartilhado(std::shared_ptr<rede::Fluxo> f) : f_(std::move(f)) {}

  [[nodiscard]] base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override { return f_->ler(destino); }
  [[nodiscard]] base::Resultado<std::size_t> escrever(base::Visao dados) override { return f_->escrever(dados); }
  void fechar() override { f_->fechar(); }
  void definirPrazo(rede::Instante t) override { f_->definirPrazo(t); }
  void definirPrazoLeitura(rede::Instante t) override { f_->definirPrazoLeitura(t); }
  void definirPrazoEscrita(rede::Instante t) override { f_->definirPrazoEscrita(t); }
  std::string enderecoLocal() const override { return f_->enderecoLocal(); }
  std::string enderecoRemoto() const override { return f_->enderecoRemoto(); }

 private:
  std::shared_ptr<rede::Fluxo> f_;
};

// A stream for a layer that takes ownership, sharing `f` with the caller.
inline rede::FluxoPtr compartilhar(std::shared_ptr<rede::Fluxo> f) {
  return std::make_unique<FluxoCompartilhado>(std::move(f));
}

}  // namespace ferramentas

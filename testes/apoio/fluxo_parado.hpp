#pragma once
// The viewer's end of a peer that stopped reading: reads come from another stream, writes block
// until the stream is closed or its write deadline passes, as a socket whose buffer is full does.
#include <condition_variable>
#include <mutex>

#include "rede/fluxo.hpp"

namespace testes {

class FluxoParado final : public rede::Fluxo {
 public:
  explicit FluxoParado(rede::FluxoPtr leitura) : leitura_(std::move(leitura)) {}

  base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override { return leitura_->ler(destino); }
  base::Resultado<std::size_t> escrever(base::Visao dados) override;
  void fechar() override;
  void definirPrazo(rede::Instante t) override;
  void definirPrazoLeitura(rede::Instante t) override { leitura_->definirPrazoLeitura(t); }
  void definirPrazoEscrita(rede::Instante t) override;
  std::string enderecoLocal() const override { return "parado"; }
  std::string enderecoRemoto() const override { return "parado"; }

  // Writes that have started, blocked or not.
  int escritas() const;

 private:
  rede::FluxoPtr leitura_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool fechado_ = false;
  rede::Instante prazo_ = rede::semPrazo;
  int escritas_ = 0;
};

}  // namespace testes

#include "fluxo_parado.hpp"

namespace testes {

base::Resultado<std::size_t> FluxoParado::escrever(base::Visao) {
  std::unique_lock lk(mu_);
  ++escritas_;
  for (;;) {
    if (fechado_) return base::falha(base::Erro::fechado());
    if (prazo_ != rede::semPrazo) {
      if (rede::Relogio::now() >= prazo_) return base::falha(base::Erro::prazo());
      cv_.wait_until(lk, prazo_);
    } else {
      cv_.wait(lk);
    }
  }
}

void FluxoParado::fechar() {
  {
    std::lock_guard lk(mu_);
    fechado_ = true;
  }
  cv_.notify_all();
  leitura_->fechar();
}

void FluxoParado::definirPrazo(rede::Instante t) {
  definirPrazoEscrita(t);
  return leitura_->definirPrazoLeitura(t);
}

void FluxoParado::definirPrazoEscrita(rede::Instante t) {
  {
    std::lock_guard lk(mu_);
    prazo_ = t;
  }
  cv_.notify_all();
}

int FluxoParado::escritas() const {
  std::lock_guard lk(mu_);
  return escritas_;
}

}  // namespace testes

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

base::Vazio FluxoParado::fechar() {
  {
    std::lock_guard lk(mu_);
    fechado_ = true;
  }
  cv_.notify_all();
  return leitura_->fechar();
}

base::Vazio FluxoParado::definirPrazo(rede::Instante t) {
  (void)definirPrazoEscrita(t);
  return leitura_->definirPrazoLeitura(t);
}

base::Vazio FluxoParado::definirPrazoEscrita(rede::Instante t) {
  {
    std::lock_guard lk(mu_);
    prazo_ = t;
  }
  cv_.notify_all();
  return {};
}

int FluxoParado::escritas() const {
  std::lock_guard lk(mu_);
  return escritas_;
}

}  // namespace testes

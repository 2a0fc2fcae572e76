#include "direto/tempo.hpp"

namespace direto {

namespace {
class Real final : public Tempo {
 public:
  rede::Instante agora() const override { return rede::Relogio::now(); }
  void esperar(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, rede::Instante t) const override {
    cv.wait_until(lk, t);
  }
  rede::Instante emTempoReal(rede::Instante t) const override { return t; }
};
}  // namespace

const Tempo& tempoReal() {
  static const Real r;
  return r;
}

}  // namespace direto

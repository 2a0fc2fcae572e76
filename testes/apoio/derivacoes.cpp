#include "derivacoes.hpp"

#include <condition_variable>
#include <mutex>

namespace testes {
namespace {

struct Vivas {
  std::mutex mu;
  std::condition_variable cv;
  int n = 0;
};

Vivas& vivas() {
  static auto* v = new Vivas;  // never destroyed: a derivation may still count down at exit
  return *v;
}

}  // namespace

visualizador::CalcularChave contada(visualizador::CalcularChave calcular) {
  {
    std::lock_guard t(vivas().mu);
    ++vivas().n;
  }
  return [calcular = std::move(calcular)] {
    auto k = calcular();
    std::lock_guard t(vivas().mu);
    if (--vivas().n == 0) vivas().cv.notify_all();
    return k;
  };
}

void aguardarDerivacoes() {
  std::unique_lock t(vivas().mu);
  vivas().cv.wait(t, [] { return vivas().n == 0; });
}

}  // namespace testes

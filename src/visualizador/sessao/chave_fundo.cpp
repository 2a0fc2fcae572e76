#include "visualizador/sessao/chave_fundo.hpp"

#include <openssl/crypto.h>

#include <thread>

namespace visualizador {
namespace {

// Live derivations, so tests can wait for them before the process tears down.
struct Vivas {
  std::mutex mu;
  std::condition_variable cv;
  int n = 0;
};
Vivas& vivas() {
  static auto* v = new Vivas;  // never destroyed: threads may still count down at exit
  return *v;
}

}  // namespace

ChaveDeFundo::ChaveDeFundo(CalcularChave calcular) : canal_(std::make_shared<Canal>()) {
  // A derivation may still be running when the process ends; OpenSSL must not tear itself down
  // under it at exit.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  {
    std::lock_guard t(vivas().mu);
    ++vivas().n;
  }
  // The thread owns its copy of the routine and a share of the channel: it touches nothing that
  // can go away before it ends, so it may be left to finish alone.
  std::thread([canal = canal_, calcular = std::move(calcular)] {
    auto chave = calcular();
    {
      std::lock_guard t(canal->mu);
      canal->chave = chave;
    }
    canal->cv.notify_all();
    std::lock_guard t(vivas().mu);
    if (--vivas().n == 0) vivas().cv.notify_all();
  }).detach();
}

bool ChaveDeFundo::pronta() const {
  std::lock_guard t(canal_->mu);
  return canal_->chave.has_value();
}

seguranca::Chave32 ChaveDeFundo::tomar() {
  std::unique_lock t(canal_->mu);
  canal_->cv.wait(t, [&] { return canal_->chave.has_value(); });
  return *canal_->chave;
}

void aguardarDerivacoes() {
  std::unique_lock t(vivas().mu);
  vivas().cv.wait(t, [] { return vivas().n == 0; });
}

}  // namespace visualizador

#include "visualizador/sessao/chave_fundo.hpp"

#include <openssl/crypto.h>

#include <thread>

#include "base/thread.hpp"

namespace visualizador {

ChaveDeFundo::ChaveDeFundo(CalcularChave calcular) : canal_(std::make_shared<Canal>()) {
  // A derivation may still be running when the process ends; OpenSSL must not tear itself down
  // under it at exit.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  // The thread owns its copy of the routine and a share of the channel: it touches nothing that
  // can go away before it ends, so it may be left to finish alone.
  auto compartilhada = std::make_shared<CalcularChave>(std::move(calcular));
  auto iniciada = base::iniciarThread([&] {
    return std::thread([canal = canal_, calcular = compartilhada] {
      auto chave = (*calcular)();
      {
        std::lock_guard t(canal->mu);
        canal->chave = chave;
      }
      canal->cv.notify_all();
    });
  });
  if (iniciada)
    iniciada->detach();
  else
    semThread_ = std::move(*compartilhada);
}

bool ChaveDeFundo::pronta() const {
  std::lock_guard t(canal_->mu);
  return canal_->chave.has_value();
}

seguranca::Chave32 ChaveDeFundo::tomar() {
  if (semThread_) {
    auto chave = semThread_();
    semThread_ = nullptr;
    std::lock_guard t(canal_->mu);
    canal_->chave = chave;
  }
  std::unique_lock t(canal_->mu);
  canal_->cv.wait(t, [&] { return canal_->chave.has_value(); });
  return *canal_->chave;
}

}  // namespace visualizador

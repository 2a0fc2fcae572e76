#pragma once
// The session key, derived in a background thread while the network steps run, and handed over
// through a one-slot channel. The thread never blocks on the hand-over, owns everything it
// touches, and nobody has to wait for it when the session fails early. Without a thread to be
// had, the key is derived when it is taken.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

class ChaveDeFundo {
 public:
  explicit ChaveDeFundo(CalcularChave calcular);
  bool pronta() const;
  // Waits for the derivation if it has not finished yet.
  seguranca::Chave32 tomar();

 private:
  struct Canal {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<seguranca::Chave32> chave;
  };
  std::shared_ptr<Canal> canal_;
  CalcularChave semThread_;  // the derivation, when no thread could be started for it
};

}  // namespace visualizador

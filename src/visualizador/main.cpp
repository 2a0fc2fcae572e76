#include <openssl/crypto.h>

#include <cstring>

#include "base/segredo.hpp"
#include "plataforma/console.hpp"
#include "visualizador/programa.hpp"

int main(int argc, char** argv) {
  // A session's key derivation may still be running when the process ends (a failure returns
  // without waiting for it): OpenSSL must not tear itself down under it at exit.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  plataforma::prepararSaidas();
  // The arguments' own memory is what the system shows of the command line to other processes.
  return visualizador::executar(plataforma::argumentosDaLinha(argc, argv), [argc, argv](std::size_t i) {
    if (i < static_cast<std::size_t>(argc)) base::apagarMemoria(argv[i], std::strlen(argv[i]));
  });
}

#include <openssl/crypto.h>

#include "plataforma/console.hpp"
#include "visualizador/programa.hpp"

int main(int argc, char** argv) {
  // A session's key derivation may still be running when the process ends (a failure returns
  // without waiting for it): OpenSSL must not tear itself down under it at exit.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  plataforma::prepararSaidas();
  return visualizador::executar(plataforma::argumentosDaLinha(argc, argv));
}

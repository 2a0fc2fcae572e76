#pragma once
// Owning handles for OpenSSL objects, and the text of OpenSSL's error queue. Internal to rede.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace rede::interno {

template <auto Liberar>
struct Liberador {
  template <class T>
  void operator()(T* p) const {
    Liberar(p);
  }
};

using Ssl = std::unique_ptr<SSL, Liberador<SSL_free>>;
using SslCtx = std::unique_ptr<SSL_CTX, Liberador<SSL_CTX_free>>;
using Bio = std::unique_ptr<BIO, Liberador<BIO_free>>;
using Certificado = std::unique_ptr<X509, Liberador<X509_free>>;
using Chave = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY_free>>;

// "tls: " and the reason of the latest entry in OpenSSL's error queue (which is emptied),
// or "tls: " + `padrao` when the queue is empty.
std::string erroOpenSSL(const std::string& padrao);

}  // namespace rede::interno

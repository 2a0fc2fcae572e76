// Self-signed identities for our server and agent, and PEM helpers.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include "rede/openssl.hpp"
#include "rede/tls.hpp"

namespace rede {

namespace interno {

std::string erroOpenSSL(const std::string& padrao) {
  unsigned long e = 0, ultimo = 0;
  while ((e = ERR_get_error()) != 0) ultimo = e;
  if (ultimo == 0) return "tls: " + padrao;
  const char* razao = ERR_reason_error_string(ultimo);
  if (razao) return std::string("tls: ") + razao;
  char buf[256];
  ERR_error_string_n(ultimo, buf, sizeof buf);
  return std::string("tls: ") + buf;
}

}  // namespace interno

namespace {

using namespace interno;

[[nodiscard]] base::Resultado<std::string> pemDe(int (*escrever)(BIO*, void*), void* obj) {
  Bio b(BIO_new(BIO_s_mem()));
  if (!b || escrever(b.get(), obj) != 1) return base::falha(erroOpenSSL("PEM"));
  char* p = nullptr;
  long n = BIO_get_mem_data(b.get(), &p);
  return std::string(p, static_cast<std::size_t>(n));
}

}  // namespace

base::Resultado<IdentidadeTLS> gerarIdentidade(const std::string& nomeComum) {
  Chave chave(EVP_EC_gen("P-256"));
  if (!chave) return base::falha(erroOpenSSL("gerar chave"));
  Certificado cert(X509_new());
  if (!cert) return base::falha(erroOpenSSL("certificado"));

  // A random positive 127-bit serial, as certificate profiles expect.
  unsigned char serie[16];
  if (RAND_bytes(serie, sizeof serie) != 1) return base::falha(erroOpenSSL("serial"));
  serie[0] &= 0x7f;
  std::unique_ptr<BIGNUM, Liberador<BN_free>> bn(BN_bin2bn(serie, sizeof serie, nullptr));
  bool ok = bn && X509_set_version(cert.get(), 2) == 1 &&
            BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) != nullptr &&
            X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600) != nullptr &&
            X509_set_pubkey(cert.get(), chave.get()) == 1;
  X509_NAME* nome = X509_get_subject_name(cert.get());
  if (!nomeComum.empty())
    ok = ok && X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char*>(nomeComum.c_str()), -1, -1, 0) == 1;
  ok = ok && X509_set_issuer_name(cert.get(), nome) == 1;
  if (ok && !nomeComum.empty()) {
    X509V3_CTX v3{};
    X509V3_set_ctx(&v3, cert.get(), cert.get(), nullptr, nullptr, 0);
    std::string san = "DNS:" + nomeComum;
    std::unique_ptr<X509_EXTENSION, Liberador<X509_EXTENSION_free>> ext(
        X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, san.c_str()));
    // A name that is not a valid DNS name simply goes without the extension.
    if (ext) X509_add_ext(cert.get(), ext.get(), -1);
    ERR_clear_error();
  }
  ok = ok && X509_sign(cert.get(), chave.get(), EVP_sha256()) > 0;
  if (!ok) return base::falha(erroOpenSSL("certificado"));

  auto certPem = pemDe([](BIO* b, void* x) { return PEM_write_bio_X509(b, static_cast<X509*>(x)); }, cert.get());
  if (!certPem) return base::falha(certPem.error());
  auto chavePem = pemDe(
      [](BIO* b, void* k) {
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr);
      },
      chave.get());
  if (!chavePem) return base::falha(chavePem.error());
  return IdentidadeTLS{*certPem, *chavePem};
}

base::Resultado<base::Bytes> derDoCertificado(const std::string& certificadoPem) {
  Bio b(BIO_new_mem_buf(certificadoPem.data(), static_cast<int>(certificadoPem.size())));
  Certificado cert(b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert) {
    ERR_clear_error();
    return base::falha("certificado PEM inválido");
  }
  int n = i2d_X509(cert.get(), nullptr);
  if (n <= 0) return base::falha(erroOpenSSL("DER"));
  base::Bytes der(static_cast<std::size_t>(n));
  unsigned char* p = der.data();
  i2d_X509(cert.get(), &p);
  return der;
}

}  // namespace rede

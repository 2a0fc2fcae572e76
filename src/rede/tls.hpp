#pragma once
// TLS 1.3 over any Fluxo, with memory BIOs (never a socket BIO), so that the same code runs over
// TCP, inside another TLS session and over a direct datagram connection.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rede/fluxo.hpp"

namespace rede {

// Client settings. Chain and host-name verification are always off: callers pin or prove instead.
struct ConfigTLSCliente {
  // Server name sent in the handshake; empty: none.
  std::string nomeServidor;
  // Connection-verification hook: gets the DER of every certificate the server presented, the
  // server's own first. An error aborts the handshake, which then fails with exactly that error.
  std::function<base::Vazio(const std::vector<base::Bytes>& cadeia)> verificar;
  // Called once the handshake has completed, with the DER of the server's own certificate: what
  // is learnt about a server waits until the server has proved it holds that certificate's key.
  std::function<void(const base::Bytes& certificado)> concluido;
};

// A server identity: certificate and private key, PEM.
struct IdentidadeTLS {
  std::string certificadoPem;
  std::string chavePem;
};

// A fresh self-signed certificate (EC P-256, ten years), for our server and agent.
[[nodiscard]] base::Resultado<IdentidadeTLS> gerarIdentidade(const std::string& nomeComum);
// DER of the identity's certificate (for fingerprints in tests and logs).
[[nodiscard]] base::Resultado<base::Bytes> derDoCertificado(const std::string& certificadoPem);

class FluxoTLS : public Fluxo {
 public:
  // DER of the first certificate the peer presented; empty when none.
  virtual base::Bytes certificadoPar() const = 0;
};

// Handshakes run on the calling thread, honouring the deadlines set beneath.
// The TLS stream owns `baixo`: closing it closes what lies beneath.
[[nodiscard]] base::Resultado<std::unique_ptr<FluxoTLS>> clienteTLS(FluxoPtr baixo, const ConfigTLSCliente& config);
[[nodiscard]] base::Resultado<std::unique_ptr<FluxoTLS>> servidorTLS(FluxoPtr baixo, const IdentidadeTLS& identidade);

// TCP dial plus client handshake, both within one `limite`. The server name is the host part.
[[nodiscard]] base::Resultado<std::unique_ptr<FluxoTLS>> discarTLS(const std::string& endereco, ConfigTLSCliente config,
                                                                   std::chrono::milliseconds limite);

}  // namespace rede

#include <exception>

#include "seguranca/seguranca.hpp"

namespace seguranca {

namespace {

[[nodiscard]] base::Vazio verificarFixacao(const std::string& esperada, const std::vector<base::Bytes>& cadeia) {
  if (cadeia.empty()) return base::falha("servidor sem certificado");
  if (esperada.empty()) return {};  // first contact: learnt once the handshake completes
  const std::string recebida = Impressao(cadeia.front());
  if (iguais(base::visao(recebida), base::visao(esperada))) return {};
  return base::falha("o certificado do servidor mudou (esperado " + curta(esperada) + "\u2026, recebido " +
                     curta(recebida) + "\u2026): possível interceptação");
}

}  // namespace

rede::ConfigTLSCliente ConfigCliente(const std::string& esperada, std::function<void(const std::string&)> aprender) {
  rede::ConfigTLSCliente config;
  // nomeServidor stays empty: the dialler sends the host part of the address it dials.
  config.verificar = [esperada](const std::vector<base::Bytes>& cadeia) -> base::Vazio {
    // The hook runs inside the TLS library's callback: nothing may be thrown through it.
    try {
      return verificarFixacao(esperada, cadeia);
    } catch (const std::exception& e) {
      return base::falha(e.what());
    } catch (...) {
      return base::falha("falha na verificação do certificado");
    }
  };
  // Trust on first use, and only once the server has completed the handshake with the key of the
  // certificate it showed. A pin that could not be saved is lost, as any failed settings write
  // is; the connection goes on.
  if (esperada.empty() && aprender)
    config.concluido = [aprender = std::move(aprender)](const base::Bytes& certificado) {
      if (certificado.empty()) return;
      try {
        aprender(Impressao(certificado));
      } catch (...) {
      }
    };
  return config;
}

rede::ConfigTLSCliente ConfigPontaCliente() {
  // The agent's certificate is bound by the proofs, so nothing is checked here.
  return {};
}

}  // namespace seguranca

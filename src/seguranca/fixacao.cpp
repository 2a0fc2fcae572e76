#include <exception>

#include "seguranca/seguranca.hpp"

namespace seguranca {

namespace {

[[nodiscard]] base::Vazio verificarFixacao(const std::string& esperada,
                                           const std::function<void(const std::string&)>& aprender,
                                           const std::vector<base::Bytes>& cadeia) {
  if (cadeia.empty()) return base::falha("servidor sem certificado");
  const std::string recebida = Impressao(cadeia.front());
  if (!esperada.empty()) {
    if (iguais(base::visao(recebida), base::visao(esperada))) return {};
    return base::falha("o certificado do servidor mudou (esperado " + curta(esperada) + "\u2026, recebido " +
                       curta(recebida) + "\u2026): possível interceptação");
  }
  // Trust on first use: stored now, during the handshake, whatever this connection does later.
  // A pin that could not be saved is lost, as any failed settings write is; the connection goes on.
  if (aprender) {
    try {
      aprender(recebida);
    } catch (...) {
    }
  }
  return {};
}

}  // namespace

rede::ConfigTLSCliente ConfigCliente(const std::string& esperada, std::function<void(const std::string&)> aprender) {
  rede::ConfigTLSCliente config;
  // nomeServidor stays empty: the dialler sends the host part of the address it dials.
  config.verificar = [esperada, aprender = std::move(aprender)](const std::vector<base::Bytes>& cadeia) -> base::Vazio {
    // The hook runs inside the TLS library's callback: nothing may be thrown through it.
    try {
      return verificarFixacao(esperada, aprender, cadeia);
    } catch (const std::exception& e) {
      return base::falha(e.what());
    } catch (...) {
      return base::falha("falha na verificação do certificado");
    }
  };
  return config;
}

rede::ConfigTLSCliente ConfigPontaCliente() {
  // The agent's certificate is bound by the proofs, so nothing is checked here.
  return {};
}

}  // namespace seguranca

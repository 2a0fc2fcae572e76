#pragma once
// Linking this computer to the signed-in account: the service's "vincular" request, then the
// account's data written into agente.json for the agent to use.
#include <functional>
#include <string>

#include "base/erro.hpp"
#include "base/json.hpp"
#include "conta/conta.hpp"
#include "seguranca/seguranca.hpp"

namespace visualizador {

using PedirConta =
    std::function<base::Resultado<conta::Resposta>(const std::string& servidor, const conta::Pedido&, bool aprender)>;

// Read-modify-write of the whole agente.json: keys the change does not touch keep their values;
// written with sorted keys, two-space indentation and no final line break, replacing the file at
// once (0600 when created).
[[nodiscard]] base::Vazio alterarAgente(const std::function<void(base::Json&)>& mudar);

// The reply of a successful request, or the request's error; when the request succeeded but the
// file could not be changed, that error (the link already holds on the server side).
[[nodiscard]] base::Resultado<conta::Resposta> vincularEste(const std::string& servidor, const std::string& token,
                                                            const seguranca::Chave32& chaveConta, const std::string& id,
                                                            const PedirConta& pedir);

}  // namespace visualizador

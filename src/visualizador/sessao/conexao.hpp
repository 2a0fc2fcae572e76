#pragma once
// An authenticated session with an agent, and how it is opened.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "rede/fluxo.hpp"
#include "seguranca/seguranca.hpp"

namespace visualizador {

struct conexao {
  rede::FluxoPtr c;      // the inner TLS session; closing it closes the channel beneath
  std::mutex mu;         // serialises writers of c; the single reader does not take it
  std::string caminho;   // "direto" or "pelo servidor"

  // One frame; a write error is dropped: a broken session shows itself to the reader.
  void enviar(std::uint8_t tipo, base::Visao dados);
  void fechar();
  ~conexao() { fechar(); }
};

// Set once by the entry (-sem-direto): never try the direct path.
extern std::atomic<bool> semDireto;

using CalcularChave = std::function<seguranca::Chave32()>;

inline constexpr const char* caminhoDireto = "direto";
inline constexpr const char* caminhoServidor = "pelo servidor";

// Connects to `servidor`, asks for computer `id`, takes the direct path when it opens, runs the
// inner TLS session and the proofs both ways. `calcularChave` runs in a background thread that
// overlaps the network steps; an early failure returns at once without waiting for it.
// `enquantoDeriva`, when given, runs on this thread once the network steps are done if the key
// is not ready yet: work for the session's first moments that would otherwise follow the wait.
base::Resultado<std::unique_ptr<conexao>> abrir(const std::string& servidor, const std::string& id,
                                                CalcularChave calcularChave, std::uint8_t modo,
                                                const std::function<void()>& enquantoDeriva = {});

// The hello's JSON for `servidor`: the saved token only for the very server it was issued by.
std::string jsonOla(const std::string& servidor);

// Blocks until every key derivation started by abrir has finished (tests; process exit does not wait).
void aguardarDerivacoes();

}  // namespace visualizador

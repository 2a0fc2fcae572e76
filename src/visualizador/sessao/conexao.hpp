#pragma once
// An authenticated session with an agent, and how it is opened.
#include <chrono>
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
  rede::FluxoPtr c;     // the inner TLS session; closing it closes the channel beneath
  std::mutex mu;        // serialises writers of c; the single reader does not take it
  std::string caminho;  // "direto" or "pelo servidor"

  // One frame, under mu.
  [[nodiscard]] base::Vazio enviar(std::uint8_t tipo, base::Visao dados);
  // Closes the session; a write blocked in the network fails at once rather than delaying it.
  void fechar();
  ~conexao() { fechar(); }
};

// How a session is opened: the path, and the limits of its set-up steps.
struct OpcoesSessao {
  bool semDireto = false;                           // never try the direct path (-sem-direto)
  std::chrono::milliseconds limiteConexao{10'000};  // TCP and TLS with the server together
  std::chrono::milliseconds prazoEtapa{30'000};     // the hello exchange; then the inner set-up
  std::chrono::milliseconds prazoEncontro{2'500};   // the whole direct-path search
};

using CalcularChave = std::function<seguranca::Chave32()>;

inline constexpr const char* caminhoDireto = "direto";
inline constexpr const char* caminhoServidor = "pelo servidor";

// Connects to `servidor`, asks for computer `id`, takes the direct path when it opens, runs the
// inner TLS session and the proofs both ways. `calcularChave` runs in a background thread that
// overlaps the network steps; an early failure returns at once without waiting for it.
// `enquantoDeriva`, when given, runs on this thread once the network steps are done if the key
// is not ready yet: work for the session's first moments that would otherwise follow the wait.
[[nodiscard]] base::Resultado<std::unique_ptr<conexao>> abrir(const std::string& servidor, const std::string& id,
                                                              CalcularChave calcularChave, std::uint8_t modo,
                                                              const OpcoesSessao& opcoes = {},
                                                              const std::function<void()>& enquantoDeriva = {});

// The hello's JSON for `servidor`: the saved token only for the very server it was issued by.
std::string jsonOla(const std::string& servidor);

}  // namespace visualizador

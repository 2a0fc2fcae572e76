#pragma once
// Input on its way to the agent. The window thread queues each event and returns at once; a
// writer thread of the queue's own sends them, in order, through the session. A relay that stops
// reading or a full direct-path window then holds up the writer, never the window.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "base/erro.hpp"
#include "visualizador/janelas/sessao/entradas.hpp"

namespace visualizador {

class FilaEntradas {
 public:
  // Sends one message and returns when it has gone (or failed).
  using Enviar = std::function<base::Vazio(std::uint8_t tipo, base::Visao dados)>;

  // Events waiting while the network is held up: minutes of typing and clicking. Moves do not
  // count against it, since a move replaces the one queued right before it.
  static constexpr std::size_t capacidadePadrao = 4096;

  // Starts the writer; when no thread can be had, the queue takes nothing and iniciada() says why.
  explicit FilaEntradas(Enviar enviar, std::size_t capacidade = capacidadePadrao);
  [[nodiscard]] const base::Vazio& iniciada() const { return iniciada_; }
  // parar().
  ~FilaEntradas();
  FilaEntradas(const FilaEntradas&) = delete;
  FilaEntradas& operator=(const FilaEntradas&) = delete;

  // From the window thread; never waits for the network. A move queued right behind another
  // move that has not left yet takes its place; nothing else is merged, and the order holds.
  // With the queue full, or once a send has failed (the session is broken and its reader will
  // end it), the event is dropped: the first drop is logged.
  void por(EventoEntrada e);

  // Waits, for at most `prazo`, until everything queued has left (or the session broke): what the
  // window sends as it closes reaches the agent before the session is closed. False when the
  // time ran out first.
  bool esvaziar(std::chrono::milliseconds prazo);

  // Ends the writer, dropping what has not left; waits for it. A send blocked in the network
  // is waited for: close the session first, which makes it return.
  void parar();

 private:
  void escrever();
  void descartar(const char* porque);

  Enviar enviar_;
  const std::size_t capacidade_;
  std::mutex mu_;  // guards the fields below; a leaf, never held while sending
  std::condition_variable cv_;
  std::condition_variable vazia_;  // the queue emptied and no send is under way, or the writer ended
  std::deque<EventoEntrada> fila_;
  bool enviando_ = false;
  bool parado_ = false;
  bool quebrado_ = false;
  bool avisou_ = false;
  base::Vazio iniciada_;
  std::thread escritor_;  // last: started once everything above exists
};

}  // namespace visualizador

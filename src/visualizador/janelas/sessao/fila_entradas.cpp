#include "visualizador/janelas/sessao/fila_entradas.hpp"

#include <string>
#include <utility>

#include "base/log.hpp"
#include "base/thread.hpp"

namespace visualizador {

FilaEntradas::FilaEntradas(Enviar enviar, std::size_t capacidade)
    : enviar_(std::move(enviar)), capacidade_(capacidade) {
  auto t = base::iniciarThread([this] { return std::thread([this] { escrever(); }); });
  if (t) {
    escritor_ = std::move(*t);
  } else {
    iniciada_ = base::falha(t.error());
    parado_ = true;
  }
}

FilaEntradas::~FilaEntradas() { parar(); }

void FilaEntradas::descartar(const char* porque) {
  if (avisou_) return;
  avisou_ = true;
  base::registrar(std::string("entrada descartada: ") + porque);
}

void FilaEntradas::por(EventoEntrada e) {
  {
    std::lock_guard lk(mu_);
    if (parado_) return;
    if (quebrado_) return descartar("a sessão não aceita mais escrita");
    if (e.movimento && !fila_.empty() && fila_.back().movimento) {
      fila_.back() = std::move(e);
      return;
    }
    if (fila_.size() >= capacidade_) return descartar("a rede não acompanha");
    fila_.push_back(std::move(e));
  }
  cv_.notify_one();
}

void FilaEntradas::parar() {
  {
    std::lock_guard lk(mu_);
    parado_ = true;
    fila_.clear();
  }
  cv_.notify_one();
  if (escritor_.joinable()) escritor_.join();
}

bool FilaEntradas::esvaziar(std::chrono::milliseconds prazo) {
  std::unique_lock lk(mu_);
  return vazia_.wait_for(lk, prazo, [this] { return parado_ || quebrado_ || (fila_.empty() && !enviando_); });
}

void FilaEntradas::escrever() {
  std::unique_lock lk(mu_);
  for (;;) {
    cv_.wait(lk, [this] { return parado_ || !fila_.empty(); });
    if (parado_) break;
    EventoEntrada e = std::move(fila_.front());
    fila_.pop_front();
    enviando_ = true;
    lk.unlock();
    const bool ok = enviar_(e.tipo, e.dados).has_value();
    lk.lock();
    enviando_ = false;
    if (!ok) {
      quebrado_ = true;
      fila_.clear();
      break;
    }
    if (fila_.empty()) vazia_.notify_all();
  }
  vazia_.notify_all();
}

}  // namespace visualizador

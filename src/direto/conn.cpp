#include "direto/conn.hpp"

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "base/thread.hpp"

namespace direto {

void ampliar(rede::SocketUDP& s) { s.ampliar(buffersSocket); }

void Conn::Envio::enviar(base::Visao d) {
  if (!emLote_ || d.size() > tamanhoBuffer) {
    despejar();  // whatever the batch holds goes first: the order stays as sent
    (void)s_.enviar(d, par_);
    return;
  }
  if (n_ == maxLote) despejar();
  std::copy(d.begin(), d.end(), dados_[n_].begin());
  visoes_[n_] = base::Visao(dados_[n_].data(), d.size());
  ++n_;
}

std::span<std::uint8_t> Conn::Envio::montar() {
  if (!emLote_) return unico_;
  if (n_ == maxLote) despejar();
  return dados_[n_];
}

void Conn::Envio::enviarMontado(std::size_t n) {
  if (!emLote_) {
    (void)s_.enviar(base::Visao(unico_.data(), n), par_);
    return;
  }
  visoes_[n_] = base::Visao(dados_[n_].data(), n);
  ++n_;
}

void Conn::Envio::despejar() {
  if (n_ == 0) return;
  (void)s_.enviarVarios(std::span(visoes_.data(), n_), par_);
  n_ = 0;
}

Conn::Conn(std::unique_ptr<rede::SocketUDP> pc, rede::EnderecoUDP par, const TokenSessao& token, const Tempo& relogio)
    : pc_(std::move(pc)),
      par_(std::move(par)),
      token_(token),
      relogio_(relogio),
      envio_(*pc_, par_),
      criado_(relogio.agora()),
      motor_(envio_, token_, criado_) {}

base::Resultado<std::unique_ptr<Conn>> novaConn(std::unique_ptr<rede::SocketUDP> pc, rede::EnderecoUDP par,
                                                const TokenSessao& token, const Tempo& relogio,
                                                std::optional<std::pair<std::uint32_t, std::uint32_t>> inicio) {
  ampliar(*pc);
  std::unique_ptr<Conn> c(new Conn(std::move(pc), std::move(par), token, relogio));
  if (inicio) c->motor_.comecarEm(inicio->first, inicio->second);
  // On a refusal the destructor closes the connection and joins whichever thread did start.
  for (auto [t, corpo] : {std::pair{&c->tReceber_, &Conn::receber}, std::pair{&c->tVigiar_, &Conn::vigiar}}) {
    auto iniciada = base::iniciarThread([f = corpo, p = c.get()] { return std::thread(f, p); });
    if (!iniciada) return base::falha("conexão direta: não foi possível iniciar uma thread: " + iniciada.error().texto);
    *t = std::move(*iniciada);
  }
  return c;
}

Conn::~Conn() {
  fechar();
  if (tReceber_.joinable()) tReceber_.join();
  if (tVigiar_.joinable()) tVigiar_.join();
}

base::Resultado<std::size_t> Conn::ler(std::span<std::uint8_t> destino) {
  if (destino.empty()) return std::size_t(0);
  std::unique_lock lk(mu_);
  for (;;) {
    // What has arrived is always read out before the end is reported.
    if (motor_.naoLidos() > 0) return motor_.ler(destino);
    if (fechado_) return base::falha(*fechado_);
    if (passou(prazoLeitura_)) return base::falha(base::Erro::prazo());
    esperarAte(lk, prazoLeitura_);
  }
}

base::Resultado<std::size_t> Conn::escrever(base::Visao dados) {
  if (dados.empty()) return std::size_t(0);
  std::unique_lock lk(mu_);
  Lote lote(envio_);
  std::size_t escrito = 0;
  while (escrito < dados.size()) {
    if (fechado_) return base::falha(*fechado_);
    // What is already queued stays queued and is sent: like a socket's buffer, it was written.
    if (passou(prazoEscrita_)) return base::falha(base::Erro::prazo());
    if (motor_.cheio()) {
      // Nothing may wait in a batch while the mutex is free: others send meanwhile, and close.
      envio_.fecharLote();
      esperarAte(lk, prazoEscrita_);
      envio_.abrirLote();
      continue;
    }
    std::size_t k = std::min(dados.size() - escrito, maxDados);
    motor_.enfileirar(dados.subspan(escrito, k), relogio_.agora());
    escrito += k;
  }
  return escrito;
}

void Conn::fechar() {
  {
    std::lock_guard lk(mu_);
    // The peer may already have ended; it still hears that this side is gone.
    if (!fechado_ || fechado_->e(base::TipoErro::Fim)) {
      auto agora = relogio_.agora();
      for (int i = 0; i < finsAoFechar; ++i) motor_.enviarPacote(PacoteFim, {}, agora);
    }
  }
  encerrar(base::Erro::fechado());
}

void Conn::encerrar(const base::Erro& e) {
  {
    std::lock_guard lk(mu_);
    if (!fechado_) fechado_ = e;
    cond_.notify_all();
    condVigia_.notify_all();
  }
  pc_->fechar();
}

bool Conn::passou(rede::Instante prazo) const { return prazo != rede::semPrazo && relogio_.agora() >= prazo; }

void Conn::esperarAte(std::unique_lock<std::mutex>& lk, rede::Instante prazo) {
  if (prazo == rede::semPrazo)
    cond_.wait(lk);
  else
    relogio_.esperar(cond_, lk, prazo);
}

void Conn::definirPrazo(rede::Instante t) {
  std::lock_guard lk(mu_);
  prazoLeitura_ = prazoEscrita_ = t;
  // Whoever waits for the old deadline recomputes its wait.
  cond_.notify_all();
}

void Conn::definirPrazoLeitura(rede::Instante t) {
  std::lock_guard lk(mu_);
  prazoLeitura_ = t;
  cond_.notify_all();
}

void Conn::definirPrazoEscrita(rede::Instante t) {
  std::lock_guard lk(mu_);
  prazoEscrita_ = t;
  cond_.notify_all();
}

std::string Conn::enderecoLocal() const { return pc_->enderecoLocal(); }
std::string Conn::enderecoRemoto() const { return par_.texto(); }

Estatisticas Conn::estatisticas() const {
  std::lock_guard lk(mu_);
  return motor_.estatisticas();
}

std::optional<base::Erro> Conn::terminal() const {
  std::lock_guard lk(mu_);
  return fechado_;
}

void Conn::receber() {
  // Whatever has queued up in the socket is taken in one call and acted on under one hold of
  // the mutex; the acknowledgments it calls for leave together at the end. Where the kernel
  // groups a run of datagrams into one slot, fewer and larger slots take more at a call.
  const bool agrupado = pc_->agrupar();
  const std::size_t lote = agrupado ? 16 : 64;
  const std::size_t tamanho = agrupado ? rede::SocketUDP::tamanhoAgrupado : tamanhoBuffer;
  // Left uninitialised: only the pages the kernel writes into are ever touched.
  std::unique_ptr<std::uint8_t[]> memoria(new std::uint8_t[lote * tamanho]);
  std::vector<rede::SocketUDP::Recebido> recebidos(lote);
  for (std::size_t i = 0; i < lote; ++i) recebidos[i].buffer = std::span(memoria.get() + i * tamanho, tamanho);
  std::vector<Datagrama> validos;
  validos.reserve(1024);
  for (;;) {
    auto n = pc_->receberVarios(recebidos);
    if (!n) {
      encerrar(base::Erro(textoFechada));
      return;
    }
    validos.clear();
    for (std::size_t i = 0; i < *n; ++i) {
      const auto& r = recebidos[i];
      // Anything else is not from our peer and is no sign of its life.
      if (!mesmoEndereco(r.de, par_)) continue;
      for (std::size_t j = 0, k = r.datagramas(); j < k; ++j)
        if (auto d = Ler(r.datagrama(j)); d && mesmoToken(*d, token_)) validos.push_back(*d);
    }
    if (validos.empty()) continue;
    std::lock_guard lk(mu_);
    Lote envio(envio_);
    bool acordar = false;
    for (const auto& d : validos) {
      auto efeito = motor_.receber(d.tipo, d.corpo, relogio_.agora());
      if (efeito.fim && !fechado_) {
        fechado_ = base::Erro::fim();
        condVigia_.notify_all();
        acordar = true;
      } else if (efeito.legivel || efeito.espaco) {
        acordar = true;
      }
    }
    if (acordar) cond_.notify_all();
  }
}

void Conn::vigiar() {
  std::unique_lock lk(mu_);
  // The ticker runs from construction, however late this thread starts.
  auto proximo = criado_ + periodoVigia;
  for (;;) {
    while (!fechado_ && relogio_.agora() < proximo) relogio_.esperar(condVigia_, lk, proximo);
    if (fechado_) return;
    auto agora = relogio_.agora();
    Duracao silencio;
    {
      Lote envio(envio_);
      silencio = motor_.vigiar(agora);
    }
    proximo = agora + periodoVigia;
    if (silencio > semResposta || motor_.semAvanco(agora) > semResposta) {
      lk.unlock();
      encerrar(base::Erro(textoCaiu));
      return;
    }
  }
}

}  // namespace direto

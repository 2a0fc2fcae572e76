#include "direto/motor.hpp"

#include <algorithm>
#include <cstring>

namespace direto {

void Motor::FilaBytes::por(base::Visao b) {
  if (b.empty()) return;
  if (n_ + b.size() > buf_.size()) {
    // The unread bytes move once, in order, to the start of a larger ring.
    base::Bytes maior(std::max(buf_.size() * 2, n_ + b.size()));
    const std::size_t n = tirar(maior);
    buf_.swap(maior);
    n_ = n;
  }
  const std::size_t fim = (ini_ + n_) % buf_.size();
  const std::size_t a = std::min(b.size(), buf_.size() - fim);
  std::memcpy(buf_.data() + fim, b.data(), a);
  if (a < b.size()) std::memcpy(buf_.data(), b.data() + a, b.size() - a);
  n_ += b.size();
}

std::size_t Motor::FilaBytes::tirar(std::span<std::uint8_t> destino) {
  const std::size_t n = std::min(destino.size(), n_);
  if (n == 0) return 0;
  const std::size_t a = std::min(n, buf_.size() - ini_);
  std::memcpy(destino.data(), buf_.data() + ini_, a);
  if (a < n) std::memcpy(destino.data() + a, buf_.data(), n - a);
  ini_ = (ini_ + n) % buf_.size();
  n_ -= n;
  if (n_ == 0) ini_ = 0;
  return n;
}

Motor::Motor(Saida& saida, const TokenSessao& token, rede::Instante criado)
    : saida_(saida), token_(token), anel_(capacidadeEnvio), guardados_(janelaRecibo), ultimoVisto_(criado) {}

void Motor::comecarEm(std::uint32_t envio, std::uint32_t recebo) {
  prox_ = inicioFila_ = base_ = envio;
  esperado_ = recebo;
}

bool Motor::cheio() const {
  std::size_t pacotes = emVoo_ + (prox_ - inicioFila_);
  if (pacotes * maxDados > maxFila) return true;
  return anel_[prox_ & (capacidadeEnvio - 1)].estado != Pacote::Livre;
}

void Motor::enfileirar(base::Visao pedaco, rede::Instante agora) {
  Pacote& p = slot(prox_);
  p.seq = prox_;
  p.dados = tomarBuffer();
  p.dados.assign(pedaco.begin(), pedaco.end());
  p.vezes = 0;
  p.estado = Pacote::NaFila;
  ++prox_;
  despachar(agora);
}

void Motor::enviarPacote(std::uint8_t tipo, base::Visao corpo, rede::Instante agora) {
  saida_.enviarMontado(montarEm(saida_.montar(), tipo, token_, corpo));
  ultimoEnvio_ = agora;
}

void Motor::enviarDados(Pacote& p, rede::Instante agora) {
  p.enviado = agora;
  if (++p.vezes > 1) ++reenvios_;
  // Built where it leaves from: the payload is copied once, from the packet into the datagram.
  auto d = saida_.montar();
  d[0] = PacoteDados;
  std::memcpy(&d[1], token_.data(), token_.size());
  poe32(&d[cabecalho], p.seq);
  if (!p.dados.empty()) std::memcpy(&d[cabecalho + 4], p.dados.data(), p.dados.size());
  saida_.enviarMontado(cabecalho + 4 + p.dados.size());
  ultimoEnvio_ = agora;
}

void Motor::despachar(rede::Instante agora) {
  while (inicioFila_ != prox_ && emVoo_ < std::size_t(janela_)) {
    if (emVoo_ == 0) ultimoAvanco_ = agora;
    Pacote& p = slot(inicioFila_);
    p.estado = Pacote::EmVoo;
    ++emVoo_;
    ++inicioFila_;
    enviarDados(p, agora);
  }
}

Pacote* Motor::emVoo(std::uint32_t seq) {
  Pacote& p = slot(seq);
  return (p.estado == Pacote::EmVoo && p.seq == seq) ? &p : nullptr;
}

void Motor::reconhecer(std::uint32_t seq, rede::Instante agora) {
  Pacote* p = emVoo(seq);
  if (!p) return;
  p->estado = Pacote::Livre;
  devolver(p->dados);
  --emVoo_;
  ultimoAvanco_ = agora;
  if (p->vezes == 1) {
    Duracao amostra = agora - p->enviado;
    srtt_ = Duracao((7 * srtt_.count() + amostra.count()) / 8);
    rto_ = 2 * srtt_ + folgaRto;
  }
  if (janela_ < limiar_)
    janela_ += 1;
  else
    janela_ += 1 / janela_;
  if (janela_ > janelaMaxima) janela_ = janelaMaxima;
}

void Motor::perda(rede::Instante agora) {
  if (agora - ultimaPerda_ < srtt_) return;
  ultimaPerda_ = agora;
  limiar_ = std::max(fatorReducao * janela_, pisoJanela);
  janela_ = limiar_;
}

void Motor::recibo(std::uint32_t proximo, std::uint64_t mapa, rede::Instante agora) {
  // A peer never acknowledges what was never sent; such an acknowledgment is not to be trusted
  // in any part, and its cumulative step would otherwise walk up to 2^31 numbers.
  if (std::int32_t(proximo - inicioFila_) > 0) return;
  while (std::int32_t(proximo - base_) > 0) {
    reconhecer(base_, agora);
    ++base_;
  }
  for (int i = 0; i < bitsMapa; ++i)
    if (mapa >> i & 1) reconhecer(proximo + 1 + std::uint32_t(i), agora);
  int depois = 0;
  const Duracao limite = srtt_ + Duracao(srtt_.count() / 4) + folgaRapida;
  for (int i = bitsMapa - 1; i >= -1; --i) {
    if (i >= 0 && (mapa >> i & 1)) {
      ++depois;
      continue;
    }
    if (depois < limiteRapida) continue;
    Pacote* p = emVoo(proximo + 1 + std::uint32_t(i));
    if (p && agora - p->enviado > limite) {
      perda(agora);
      enviarDados(*p, agora);
    }
  }
  despachar(agora);
}

Motor::Guardado* Motor::guardado(std::uint32_t seq) {
  Guardado& g = guardados_[seq & (janelaRecibo - 1)];
  return (g.ocupado && g.seq == seq) ? &g : nullptr;
}

bool Motor::chegou(std::uint32_t seq, base::Visao dados, rede::Instante agora) {
  bool legivel = false;
  if (std::uint32_t(seq - esperado_) < janelaRecibo && recebidos_.tamanho() < maxRecebido) {
    if (seq == esperado_) {
      recebidos_.por(dados);
      ++esperado_;
      while (Guardado* g = guardado(esperado_)) {
        recebidos_.por(g->dados);
        devolver(g->dados);
        g->ocupado = false;
        --nGuardados_;
        ++esperado_;
      }
      legivel = true;
    } else if (!guardado(seq)) {
      Guardado& g = guardados_[seq & (janelaRecibo - 1)];
      g.seq = seq;
      g.dados = tomarBuffer();
      g.dados.assign(dados.begin(), dados.end());
      g.ocupado = true;
      ++nGuardados_;
    }
  }
  enviarRecibo(agora);
  return legivel;
}

base::Bytes Motor::tomarBuffer() {
  if (livres_.empty()) {
    ++buffers_;
    base::Bytes novo;
    novo.reserve(maxDados);
    return novo;
  }
  base::Bytes b = std::move(livres_.back());
  livres_.pop_back();
  return b;
}

void Motor::devolver(base::Bytes& dados) {
  dados.clear();
  livres_.push_back(std::move(dados));
  dados = {};
}

void Motor::enviarRecibo(rede::Instante agora) {
  std::uint64_t mapa = 0;
  if (nGuardados_ > 0)
    for (int i = 0; i < bitsMapa; ++i)
      if (guardado(esperado_ + 1 + std::uint32_t(i))) mapa |= std::uint64_t(1) << i;
  std::uint8_t corpo[corpoRecibo];
  poe32(corpo, esperado_);
  poe64(corpo + 4, mapa);
  enviarPacote(PacoteRecibo, corpo, agora);
}

Motor::Efeito Motor::receber(std::uint8_t tipo, base::Visao corpo, rede::Instante agora) {
  ultimoVisto_ = agora;
  Efeito e;
  switch (tipo) {
    case PacoteRecibo:
      if (corpo.size() >= corpoRecibo) {
        recibo(le32(corpo.data()), le64(corpo.data() + 4), agora);
        e.espaco = true;
      }
      break;
    case PacoteConfirmar:
      // The agent's first connect reply was lost: the viewer is still asking.
      enviarPacote(PacoteConfirmado, {}, agora);
      break;
    case PacoteDados:
      if (corpo.size() >= 4) e.legivel = chegou(le32(corpo.data()), corpo.subspan(4), agora);
      break;
    case PacoteFim:
      e.fim = true;
      break;
    default:
      break;
  }
  return e;
}

Duracao Motor::vigiar(rede::Instante agora) {
  ++vigias_;
  bool reenviou = false;
  for (std::uint32_t s = base_; s != inicioFila_; ++s) {
    Pacote* p = emVoo(s);
    if (!p || agora - p->enviado <= rto_) continue;
    if (!reenviou) {
      perda(agora);
      reenviou = true;
    }
    enviarDados(*p, agora);
  }
  if (reenviou && rto_ < tetoBackoff) rto_ *= 2;
  despachar(agora);
  if (agora - ultimoEnvio_ > intervaloVivo) enviarPacote(PacoteVivo, {}, agora);
  return agora - ultimoVisto_;
}

Duracao Motor::semAvanco(rede::Instante agora) const { return emVoo_ == 0 ? Duracao::zero() : agora - ultimoAvanco_; }

Estatisticas Motor::estatisticas() const {
  Estatisticas e;
  e.reenvios = reenvios_;
  e.vigias = vigias_;
  e.janela = janela_;
  e.limiar = limiar_;
  e.srtt = srtt_;
  e.rto = rto_;
  e.prox = prox_;
  e.base = base_;
  e.esperado = esperado_;
  e.emVoo = emVoo_;
  e.naFila = prox_ - inicioFila_;
  e.guardados = nGuardados_;
  e.naoLidos = recebidos_.tamanho();
  e.buffers = buffers_;
  return e;
}

}  // namespace direto

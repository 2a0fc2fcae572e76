#include "apoio/par_direto.hpp"

#include <cstdlib>

namespace testes {

using namespace std::chrono_literals;

Retransmissor::Retransmissor(std::uint16_t portaDeA, std::uint16_t portaDeB, CondicoesRede c)
    : c_(c), aleatorio_(c.semente) {
  for (auto& l : lado_) {
    auto s = rede::SocketUDP::abrirEm(loopback(0));
    // Only running out of ports or descriptors makes this fail; the tests cannot go on then.
    if (!s) std::abort();
    l = std::move(*s);
    l->ampliar(8 << 20);
  }
  destino_[0] = loopback(portaDeA);
  destino_[1] = loopback(portaDeB);
  t_[0] = std::thread([this] { receber(0); });
  t_[1] = std::thread([this] { receber(1); });
  t_[2] = std::thread([this] { soltarAtrasados(); });
}

Retransmissor::~Retransmissor() {
  {
    std::lock_guard l(mu_);
    parar_ = true;
  }
  cv_.notify_all();
  // Closing wakes the receivers; the sockets stay open as objects until the threads are done.
  lado_[0]->fechar();
  lado_[1]->fechar();
  for (auto& t : t_) t.join();
}

bool Retransmissor::sorte(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(aleatorio_) < p; }

// What arrives at side `de` leaves by the other side, from A's socket out of B's and back.
void Retransmissor::receber(int de) {
  const int para = 1 - de;
  constexpr std::size_t porVez = 64;  // datagrams taken per wake-up
  std::vector<std::uint8_t> memoria(porVez * 4096);
  std::vector<rede::SocketUDP::Recebido> lote(porVez);
  for (std::size_t i = 0; i < porVez; ++i) lote[i].buffer = std::span(memoria).subspan(i * 4096, 4096);
  for (;;) {
    auto n = lado_[de]->receberVarios(lote);
    if (!n) {
      if (n.error().e(base::TipoErro::Fechado)) return;
      continue;
    }
    std::unique_lock l(mu_);
    if (parar_) return;
    for (std::size_t i = 0; i < *n; ++i) {
      const base::Visao d(lote[i].buffer.data(), lote[i].tamanho);
      if (sorte(c_.perda)) {
        ++descartados_;
        continue;
      }
      const int copias = sorte(c_.duplicar) ? 2 : 1;
      for (int k = 0; k < copias; ++k) {
        direto::Duracao atraso = c_.atraso;
        if (sorte(c_.reordenar)) atraso += 2ms;
        if (atraso == direto::Duracao::zero() && fila_.empty()) {
          (void)lado_[para]->enviar(d, destino_[para]);
        } else {
          fila_.push({std::chrono::steady_clock::now() + atraso, ordem_++, para, base::Bytes(d.begin(), d.end())});
          cv_.notify_all();
        }
      }
    }
  }
}

void Retransmissor::soltarAtrasados() {
  std::unique_lock l(mu_);
  while (!parar_) {
    if (fila_.empty()) {
      cv_.wait(l);
      continue;
    }
    // A copy: the wait lets go of the lock, and a push meanwhile may move the queue's elements.
    if (const auto quando = fila_.top().quando; quando > std::chrono::steady_clock::now()) {
      cv_.wait_until(l, quando);
      continue;
    }
    const auto& a = fila_.top();
    (void)lado_[a.lado]->enviar(a.dados, destino_[a.lado]);
    fila_.pop();
  }
}

}  // namespace testes

#pragma once
// Test fixtures of the direct path: clocks the test drives and a bare UDP peer. The lossy relay
// and the pair of connections through it are in apoio/par_direto.hpp, which the stream tests share.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../comum/dados.hpp"
#include "apoio/par_direto.hpp"
#include "direto/direto.hpp"
#include "direto/motor.hpp"

namespace teste {

using namespace std::chrono_literals;
using direto::Duracao;

// Moves only when the test says so. Waits poll briefly in real time so that an advance is seen.
class TempoManual final : public direto::Tempo {
 public:
  TempoManual() : t_(rede::Relogio::now().time_since_epoch().count()) {}
  rede::Instante agora() const override { return rede::Instante(rede::Instante::duration(t_.load())); }
  void avancar(Duracao d) { t_ += std::chrono::duration_cast<rede::Instante::duration>(d).count(); }
  void esperar(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, rede::Instante) const override {
    cv.wait_for(lk, 200us);
  }
  rede::Instante emTempoReal(rede::Instante t) const override {
    auto falta = t - agora();
    return rede::Relogio::now() + std::clamp<rede::Instante::duration>(falta, 0ms, 1ms);
  }

 private:
  std::atomic<rede::Instante::rep> t_;
};

// The monotonic clock, which the test may move ahead at once: for waits of seconds that a test
// must see end without spending them. Waits poll briefly in real time so that a jump is seen.
class RelogioSaltador final : public direto::Tempo {
 public:
  rede::Instante agora() const override { return rede::Relogio::now() + salto(); }
  void saltar(Duracao d) { salto_ += d.count(); }
  void esperar(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, rede::Instante t) const override {
    cv.wait_for(lk, std::clamp<rede::Instante::duration>(t - agora(), 0ms, 1ms));
  }
  rede::Instante emTempoReal(rede::Instante t) const override { return t - salto(); }

 private:
  Duracao salto() const { return Duracao(salto_.load()); }
  std::atomic<Duracao::rep> salto_{0};
};

using testes::loopback;
using testes::socketLivre;
using testes::tokenTeste;

// A bare UDP endpoint that plays the other side by hand.
class PontaCrua {
 public:
  PontaCrua() : s_(socketLivre()) {}
  std::uint16_t porta() const { return s_->portaLocal(); }
  rede::EnderecoUDP endereco() const { return loopback(porta()); }
  void enviar(std::uint8_t tipo, const direto::TokenSessao& token, base::Visao corpo, std::uint16_t para) {
    (void)s_->enviar(direto::montar(tipo, token, corpo), loopback(para));
  }
  void dados(const direto::TokenSessao& token, std::uint32_t seq, base::Visao carga, std::uint16_t para) {
    base::Bytes corpo(4);
    direto::poe32(corpo.data(), seq);
    corpo.insert(corpo.end(), carga.begin(), carga.end());
    enviar(direto::PacoteDados, token, corpo, para);
  }
  void recibo(const direto::TokenSessao& token, std::uint32_t proximo, std::uint64_t mapa, std::uint16_t para) {
    std::uint8_t corpo[12];
    direto::poe32(corpo, proximo);
    direto::poe64(corpo + 4, mapa);
    enviar(direto::PacoteRecibo, token, corpo, para);
  }
  // The next datagram whose type is in `tipos` (others are skipped), within `limite`.
  std::optional<base::Bytes> proximo(std::string_view tipos, Duracao limite = 10s) {
    auto fim = rede::Relogio::now() + limite;
    std::uint8_t buf[direto::tamanhoBuffer];
    for (;;) {
      s_->definirPrazoLeitura(fim);
      rede::EnderecoUDP de;
      auto n = s_->receber(buf, de);
      if (!n) return std::nullopt;
      if (*n >= 1 && tipos.find(char(buf[0])) != std::string_view::npos) return base::Bytes(buf, buf + *n);
    }
  }
  // Everything that arrives within `espera`.
  std::vector<base::Bytes> drenar(Duracao espera) {
    std::vector<base::Bytes> v;
    auto fim = rede::Relogio::now() + espera;
    std::uint8_t buf[direto::tamanhoBuffer];
    for (;;) {
      s_->definirPrazoLeitura(fim);
      rede::EnderecoUDP de;
      auto n = s_->receber(buf, de);
      if (!n) return v;
      v.emplace_back(buf, buf + *n);
    }
  }
  rede::SocketUDP& socket() { return *s_; }

 private:
  std::unique_ptr<rede::SocketUDP> s_;
};

using testes::CondicoesRede;
using testes::ligar;
using testes::ligarDireto;
using testes::Retransmissor;
using Par = testes::ParDireto;
using testes::Sha256;

// Deterministic bytes that differ from block to block, so that a misplaced block shows.
inline void preencher(base::Bytes& b, std::uint64_t& estado) {
  for (std::size_t i = 0; i + 8 <= b.size(); i += 8) {
    estado ^= estado << 13, estado ^= estado >> 7, estado ^= estado << 17;
    std::memcpy(&b[i], &estado, 8);
  }
}

}  // namespace teste

// Two direct-path engines joined by a channel the input controls: each datagram either side sends
// is delivered, dropped, duplicated or delayed (and so reordered) as the next input byte says.
// Whatever the channel does, each side reads exactly a prefix of what the other wrote, and once
// the channel turns faithful every byte arrives.
// Input: a stream of bytes read in turn by the script ([op] records) and by the channel (one byte
// per datagram sent); when it runs out the channel delivers everything after 1 ms.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "direto/datagrama.hpp"
#include "direto/motor.hpp"

namespace {

using Instante = rede::Instante;

struct Entrada {
  const std::uint8_t* p;
  std::size_t n;
  bool vazia() const { return n == 0; }
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
};

// Byte i of a side's stream: not periodic over any short distance, so a shifted, repeated or
// reordered piece never matches by chance.
std::uint8_t byteDoFluxo(std::uint64_t i, std::uint8_t lado) {
  std::uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull ^ lado;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  return std::uint8_t(x >> 32);
}

struct Canal;

struct Lado final : direto::Saida {
  Canal* canal = nullptr;
  int sentido = 0;
  void enviar(base::Visao d) override;
};

struct Canal {
  Entrada* entrada;
  Instante* agora;
  std::array<std::multimap<Instante, base::Bytes>, 2> emTransito;  // towards side 0 and side 1
  std::size_t emEspera = 0;

  void por(int para, base::Visao d) {
    if (emEspera > 20000) return;  // a sender flooding the channel loses the rest, as a queue would
    std::uint8_t c = entrada->byte();
    const auto atraso = std::chrono::milliseconds(1 + (c >> 2) * 4);
    switch (c & 3) {
      case 1:
        return;  // lost
      case 2:
        emTransito[para].emplace(*agora + atraso / 2, base::Bytes(d.begin(), d.end()));
        ++emEspera;
        [[fallthrough]];
      default:
        emTransito[para].emplace(*agora + atraso, base::Bytes(d.begin(), d.end()));
        ++emEspera;
    }
  }
};

void Lado::enviar(base::Visao d) { canal->por(sentido, d); }

struct Ponta {
  direto::Motor* motor;
  std::uint8_t lado;
  std::uint64_t escrito = 0, lido = 0;
};

constexpr std::uint64_t maxPorLado = 96 * 1024;  // keeps each run short

void escrever(Ponta& p, std::size_t n, Instante agora) {
  std::uint8_t buf[direto::maxDados];
  while (n > 0 && p.escrito < maxPorLado && !p.motor->cheio()) {
    std::size_t k = std::min({n, direto::maxDados, std::size_t(maxPorLado - p.escrito)});
    for (std::size_t i = 0; i < k; ++i) buf[i] = byteDoFluxo(p.escrito + i, p.lado);
    p.motor->enfileirar(base::Visao(buf, k), agora);
    p.escrito += k, n -= k;
  }
}

// What `p` reads must continue the other side's stream exactly.
void ler(Ponta& p, const Ponta& outra) {
  std::uint8_t buf[4096];
  while (std::size_t n = p.motor->ler(buf)) {
    for (std::size_t i = 0; i < n; ++i)
      if (buf[i] != byteDoFluxo(p.lido + i, outra.lado)) __builtin_trap();
    p.lido += n;
    if (p.lido > outra.escrito) __builtin_trap();
  }
}

void entregar(Canal& canal, std::array<Ponta, 2>& pontas, const direto::TokenSessao& token, Instante agora) {
  for (int para = 0; para < 2; ++para) {
    auto& fila = canal.emTransito[para];
    while (!fila.empty() && fila.begin()->first <= agora) {
      base::Bytes d = std::move(fila.begin()->second);
      fila.erase(fila.begin());
      --canal.emEspera;
      auto dg = direto::Ler(d);
      if (!dg || !direto::mesmoToken(*dg, token)) __builtin_trap();  // the channel only carries what was sent
      (void)pontas[para].motor->receber(dg->tipo, dg->corpo, agora);
    }
    ler(pontas[para], pontas[1 - para]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  Entrada entrada{dados, tamanho};
  const direto::TokenSessao token{1, 2, 3};
  Instante agora = Instante(std::chrono::hours(1));
  Canal canal{&entrada, &agora};
  Lado saidaA, saidaB;
  saidaA.canal = saidaB.canal = &canal;
  saidaA.sentido = 1;  // A's datagrams go to side 1, B
  saidaB.sentido = 0;
  direto::Motor a(saidaA, token, agora), b(saidaB, token, agora);
  std::array<Ponta, 2> pontas{Ponta{&a, 0}, Ponta{&b, 1}};
  if (entrada.byte() & 1) {
    // Numbering near the wrap, both directions.
    a.comecarEm(0xFFFFFF00u, 0xFFFFFFF0u);
    b.comecarEm(0xFFFFFFF0u, 0xFFFFFF00u);
  }

  Instante vigia = agora;
  auto passo = [&](direto::Duracao d) {
    agora += d;
    entregar(canal, pontas, token, agora);
    if (agora >= vigia) {
      (void)a.vigiar(agora);
      (void)b.vigiar(agora);
      vigia = agora + direto::periodoVigia;
    }
    entregar(canal, pontas, token, agora);
  };

  while (!entrada.vazia()) {
    const std::uint8_t op = entrada.byte();
    const std::size_t quanto = std::size_t(op & 0x3f) * 97 + 1;
    switch (op >> 6) {
      case 0:
        escrever(pontas[0], quanto, agora);
        break;
      case 1:
        escrever(pontas[1], quanto, agora);
        break;
      case 2:
        passo(std::chrono::milliseconds(op & 0x3f));
        break;
      case 3:
        passo(std::chrono::milliseconds((op & 0x3f) * 50));
        break;
    }
  }

  // The channel is faithful from here: everything written must arrive.
  for (int i = 0; i < 20000 && (pontas[0].lido < pontas[1].escrito || pontas[1].lido < pontas[0].escrito); ++i)
    passo(std::chrono::milliseconds(5));
  if (pontas[0].lido != pontas[1].escrito || pontas[1].lido != pontas[0].escrito) __builtin_trap();
  return 0;
}

#pragma once
// The rendezvous on UDP: both sides of a session register with the token; once both are known,
// each registration is answered with the other side's addresses, public one first.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "rede/udp.hpp"

namespace servidor {

// The datagram header shared by the direct path: type byte, 16-byte token, body.
inline constexpr std::size_t cabecalhoDatagrama = 17;

// Splits a registration datagram. False when it is not one.
struct Registro {
  std::string token;  // the 16 raw bytes
  std::uint8_t papel = 0;
  std::vector<std::string> locais;
};
bool lerRegistro(base::Visao d, Registro& r);
base::Bytes montarListaDePares(const std::string& token, const std::vector<std::string>& enderecos);

class Encontro {
 public:
  // `aceitar` says whether the token (raw 16 bytes) belongs to a live session of ours; others are
  // dropped so that strangers cannot use the server as a reflector.
  Encontro(std::function<bool(const std::string&)> aceitar) : aceitar_(std::move(aceitar)) {}
  ~Encontro() { parar(); }
  // Listens on the same address and port as the TCP listener at `local` ("127.0.0.1:7070"): on
  // every address only when that one listens on every address too.
  [[nodiscard]] base::Vazio iniciar(const std::string& local);
  void parar();

 private:
  struct Lado {
    rede::EnderecoUDP publico;
    std::vector<std::string> locais;
    bool conhecido = false;
  };
  struct Par {
    Lado a, v;
    std::chrono::steady_clock::time_point criado;
  };
  void laco();
  std::vector<std::string> candidatos(const Lado& l) const;

  std::function<bool(const std::string&)> aceitar_;
  std::unique_ptr<rede::SocketUDP> socket_;
  std::map<std::string, Par> pares_;  // touched only by the receive thread
  std::thread t_;
};

}  // namespace servidor

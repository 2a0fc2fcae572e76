#pragma once
// The input log: every pointer and key event received, one JSON line each, so that tests and
// people can see exactly what arrived.
#include <cstdint>
#include <mutex>
#include <string>

#include "base/erro.hpp"
#ifdef _WIN32
#include "plataforma/windows/handle.hpp"
#else
#include "base/descritor.hpp"
#endif

namespace agente {

class RegistroEntrada {
 public:
  RegistroEntrada() = default;  // no file: events are only shown on the screen
  RegistroEntrada(const RegistroEntrada&) = delete;
  RegistroEntrada& operator=(const RegistroEntrada&) = delete;

  [[nodiscard]] base::Vazio abrir(const std::string& caminho);
  void mouse(const std::string& id, std::uint16_t x, std::uint16_t y, std::uint8_t acao, std::int16_t roda);
  void tecla(const std::string& id, std::uint16_t vk, std::uint8_t flags);

 private:
  void linha(const std::string& json);
  std::mutex mu_;
#ifdef _WIN32
  plataforma::windows::Handle arquivo_;
#else
  base::Descritor arquivo_;
#endif
};

}  // namespace agente

#pragma once
// The real desktop of an X display: its picture, captured and encoded when it changes, and the
// viewer's input injected into it. Linux's alone (x11/); on other systems opening either gives
// an error.
#include <memory>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "eventos.hpp"

namespace agente {

// One session's view of the display's picture, on a connection of its own.
class Captura {
 public:
  virtual ~Captura() = default;
  // The whole TipoQuadro payload when the picture (the pointer included) changed since the last
  // call, or on the first; nothing when it did not.
  [[nodiscard]] virtual base::Resultado<std::optional<base::Bytes>> quadro() = 0;
};

// One session's input into the display, on a connection of its own. Whatever the session holds
// down (keys, buttons) is let go when it is destroyed.
class Injetor {
 public:
  virtual ~Injetor() = default;
  virtual void aplicar(const Evento& e) = 0;
};

// `display`: the X display's name, as DISPLAY gives it; nothing: DISPLAY's.
[[nodiscard]] base::Resultado<std::unique_ptr<Captura>> abrirCaptura(const std::string& display, int qualidade);
[[nodiscard]] base::Resultado<std::unique_ptr<Injetor>> abrirInjetor(const std::string& display);
// Whether the display opens and has what input needs (XTest), with its name and size for the log.
[[nodiscard]] base::Resultado<std::string> conferirDisplay(const std::string& display);

}  // namespace agente

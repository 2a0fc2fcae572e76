#pragma once
// A connection to the X display, closed with its owner, and Xlib's errors as values: the
// process-wide handler records the last error of the calling thread instead of ending the
// process, so that a call can be checked after XSync.
#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "base/erro.hpp"

namespace agente::x11 {

struct FecharDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using Conexao = std::unique_ptr<Display, FecharDisplay>;

// Opens `nome` (empty: DISPLAY's), with the error handler in place.
[[nodiscard]] base::Resultado<Conexao> conectar(const std::string& nome);

// The error code of the last failed request on this thread since the last call (0: none),
// after XSync has gathered the replies.
int ultimoErro(Display* d);

}  // namespace agente::x11

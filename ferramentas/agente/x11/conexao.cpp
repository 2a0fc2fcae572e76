#include "conexao.hpp"

#include <mutex>

namespace agente::x11 {
namespace {

// Each session's connections are used by one thread each, and Xlib calls the handler on the
// thread that reads the reply: a thread's own slot is enough.
thread_local int erroDaThread = 0;

int anotarErro(Display*, XErrorEvent* e) {
  erroDaThread = e->error_code;
  return 0;
}

}  // namespace

base::Resultado<Conexao> conectar(const std::string& nome) {
  static std::once_flag instalado;
  std::call_once(instalado, [] { XSetErrorHandler(anotarErro); });
  Conexao d(XOpenDisplay(nome.empty() ? nullptr : nome.c_str()));
  if (!d)
    return base::falha("não consegui abrir o display X " + (nome.empty() ? std::string("(DISPLAY vazio)") : nome));
  return d;
}

int ultimoErro(Display* d) {
  XSync(d, False);
  int e = erroDaThread;
  erroDaThread = 0;
  return e;
}

}  // namespace agente::x11

#include "conexao.hpp"

#include <mutex>
#include <string>

#include "base/log.hpp"

namespace agente::x11 {
namespace {

// Each session's connections are used by one thread each, and Xlib calls the handler on the
// thread that reads the reply: a thread's own slot is enough.
thread_local int erroDaThread = 0;

int anotarErro(Display*, XErrorEvent* e) {
  erroDaThread = e->error_code;
  return 0;
}

// The display went away (its server ended, the session closed): Xlib ends the process when this
// returns, and nothing is left to serve; the log says why.
int displayPerdido(Display* d) {
  base::registrar(std::string("conexão com o display X ") + DisplayString(d) + " perdida: o agente termina");
  return 0;
}

}  // namespace

base::Resultado<Conexao> conectar(const std::string& nome) {
  static std::once_flag instalado;
  std::call_once(instalado, [] {
    // Each session has connections of its own on two threads: Xlib's shared state is locked.
    XInitThreads();
    XSetErrorHandler(anotarErro);
    XSetIOErrorHandler(displayPerdido);
  });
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

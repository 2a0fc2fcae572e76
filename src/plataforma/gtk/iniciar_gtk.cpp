#include "plataforma/gtk/iniciar_gtk.hpp"

#include <gtk/gtk.h>

#include <string>

namespace plataforma {
namespace {

// Every window here is painted with Cairo; none uses OpenGL. Left on, GTK sets up GL on the
// display just to choose a visual, which maps the GL driver (on a machine without a GPU, Mesa's
// software one and LLVM with it: some 45 MiB resident, for nothing). A user's own GDK_GL setting
// stands. Set while the process starts, before it has any thread: changing the environment later
// frees the array that another thread may be reading (a program started, a variable read).
const bool glDesligado = [] { return g_setenv("GDK_GL", "disable", FALSE) != FALSE; }();

}  // namespace

base::Vazio iniciarGtk() {
  (void)glDesligado;
  // Before GTK starts, which takes every window's Wayland app id and X instance name from it
  // (else from the executable's file name). The X class, after: starting GDK sets it from the
  // program name, over whatever was set before.
  g_set_prgname(idAplicativo);
  if (gtk_init_check(nullptr, nullptr)) {
    gdk_set_program_class(classeJanelas);
    return {};
  }
  // GTK tries a Wayland display first and then an X one: both are named, as each was found.
  auto valor = [](const char* nome) {
    const char* v = g_getenv(nome);
    return std::string(nome) + (v && *v ? std::string("=") + v : std::string(" not set"));
  };
  return base::falha("cannot open display: " + valor("WAYLAND_DISPLAY") + ", " + valor("DISPLAY"));
}

}  // namespace plataforma

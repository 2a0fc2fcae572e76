#include "plataforma/gtk/iniciar_gtk.hpp"

#include <gtk/gtk.h>

#include <string>

namespace plataforma {

base::Vazio iniciarGtk() {
  // Every window here is painted with Cairo; none uses OpenGL. Left on, GTK sets up GL on the
  // display just to choose a visual, which maps the GL driver (on a machine without a GPU,
  // Mesa's software one and LLVM with it: some 45 MiB resident, for nothing). A user's own
  // GDK_GL setting stands.
  g_setenv("GDK_GL", "disable", FALSE);
  if (gtk_init_check(nullptr, nullptr)) return {};
  const char* d = g_getenv("DISPLAY");
  return base::falha(std::string("cannot open display: ") + (d ? d : ""));
}

}  // namespace plataforma

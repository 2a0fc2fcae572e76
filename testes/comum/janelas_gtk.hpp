#pragma once
// GTK in tests: this process's windows closed as a user closes them, and GTK opened on a private
// X server of its own. Linux only: the X server and the tools are the ones xvfb.hpp drives.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "xvfb.hpp"

namespace testes {

// Asks every window of this process to close, as its close button does, from the GTK thread.
inline void fecharJanelas() {
  g_idle_add(
      [](gpointer) -> gboolean {
        GList* lista = gtk_window_list_toplevels();
        for (GList* l = lista; l; l = l->next) gtk_window_close(GTK_WINDOW(l->data));
        g_list_free(lista);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// GTK on a private X server, started at the first call and kept until the process ends: GTK opens
// its display once and for good. Empty when GTK is ready; else why not, for the test's skip.
inline std::string abrirGtkNumXvfb() {
  static const std::string porque = [] {
    if (auto f = faltamProgramas({"Xvfb", "xdotool"}); !f.empty()) return "faltam " + f;
    static std::unique_ptr<Xvfb> x;
    try {
      x = std::make_unique<Xvfb>(640, 480);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    ::setenv("DISPLAY", x->display().c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus: nothing to reach, and it leaks at exit
    if (!gtk_init_check(nullptr, nullptr)) return "GTK não abriu o display " + x->display();
    return std::string();
  }();
  return porque;
}

}  // namespace testes

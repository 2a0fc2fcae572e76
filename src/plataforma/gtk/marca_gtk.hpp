#pragma once
#include <gtk/gtk.h>

#include "plataforma/marca.hpp"

namespace plataforma {

inline JanelaNativa* janelaNativa(GtkWindow* janela) { return reinterpret_cast<JanelaNativa*>(janela); }
inline GtkWindow* janelaGtk(JanelaNativa* janela) { return reinterpret_cast<GtkWindow*>(janela); }

}  // namespace plataforma

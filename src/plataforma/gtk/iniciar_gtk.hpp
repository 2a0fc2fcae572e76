#pragma once
#include "base/erro.hpp"

namespace plataforma {

// The application's identity on the desktop: the desktop entry, the AppStream record and the
// icon are installed under idAplicativo, and the entry's StartupWMClass is classeJanelas. Every
// window carries both (Wayland's app id and X's WM_CLASS), which is how the desktop groups a
// running panel or session under the launcher it came from; change them only together with the
// installed files.
inline constexpr const char* idAplicativo = "com.tavelquimora.Visualizador";
inline constexpr const char* classeJanelas = "TavelQuimora";

// Connects to the display, once per process; the error ("cannot open display: ...") names the
// Wayland and X displays that did not open, or says they are not set.
[[nodiscard]] base::Vazio iniciarGtk();

}  // namespace plataforma

#pragma once
#include <windows.h>

#include "plataforma/marca.hpp"

namespace plataforma {

inline JanelaNativa* janelaNativa(HWND janela) { return reinterpret_cast<JanelaNativa*>(janela); }
inline HWND hwndDe(JanelaNativa* janela) { return reinterpret_cast<HWND>(janela); }

}  // namespace plataforma

#pragma once
#include <windows.h>

#include "plataforma/marca.hpp"

namespace plataforma {

inline JanelaNativa* janelaNativa(HWND h) { return reinterpret_cast<JanelaNativa*>(h); }
inline HWND hwndDe(JanelaNativa* j) { return reinterpret_cast<HWND>(j); }

}  // namespace plataforma

#include "plataforma/caixa_erro.hpp"

#include <windows.h>

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {

// Windows always has a desktop to show it on.
void erroJanela(const std::string& texto) {
  ::MessageBoxW(nullptr, windows::largo(texto).c_str(), L"Tavel Quimora", MB_OK | MB_ICONERROR);
}

}  // namespace plataforma

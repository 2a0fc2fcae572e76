// GDI+ start-up, once per process.
#include <mutex>

#include "plataforma/win32/desenho_win32.hpp"

namespace plataforma {

void iniciarGdiplus() {
  static std::once_flag gdiplusUma;
  std::call_once(gdiplusUma, [] {
    // Version 1, no debug callback, GDI+'s own background thread, external codecs allowed.
    Gdiplus::GdiplusStartupInput entrada;
    ULONG_PTR ficha = 0;
    Gdiplus::GdiplusStartup(&ficha, &entrada, nullptr);
  });
}

}  // namespace plataforma

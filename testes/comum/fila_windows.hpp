#pragma once
// The test thread's own message queue, handled as a window's loop would while a test waits.
#ifdef _WIN32
#include <windows.h>

namespace testes {

// Handles every message waiting for this thread, the keys of `dialogo` (when given) through the
// dialog manager first; the quit message is left out, as the test's loop is not ending.
inline void esvaziarFila(HWND dialogo = nullptr) {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    if (dialogo && ::IsWindow(dialogo) && ::IsDialogMessageW(dialogo, &m)) continue;
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// Handles the thread's messages until `feito` holds, for at most about five seconds.
template <typename F>
bool atender(F feito, HWND dialogo = nullptr) {
  for (int i = 0; i < 500 && !feito(); ++i) {
    esvaziarFila(dialogo);
    ::Sleep(10);
  }
  return feito();
}

}  // namespace testes
#endif

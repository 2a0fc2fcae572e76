#pragma once
// What the Win32 windows ask of user32 beyond what every Windows has: functions of newer systems
// looked up by name, and the DPI a window is shown at.
#include <windows.h>

namespace plataforma {

// A function of user32 that older systems lack, looked up by name; null where there is none.
template <typename F>
F funcaoDoUser32(const char* nome) {
  FARPROC f = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), nome);
  return f ? reinterpret_cast<F>(reinterpret_cast<void*>(f)) : nullptr;
}

// The window's DPI (per monitor where the system tells it), else the system's; 0 when neither is
// known.
inline UINT dpiDe(HWND janela) {
  static const auto porJanela = funcaoDoUser32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  static const auto doSistema = funcaoDoUser32<UINT(WINAPI*)()>("GetDpiForSystem");
  UINT dpi = 0;
  if (porJanela && janela) dpi = porJanela(janela);
  if (dpi == 0 && doSistema) dpi = doSistema();
  return dpi;
}

// The pointing hand over what can be clicked (IDC_HAND).
inline HCURSOR cursorMao() { return ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)); }

// DPI / 96; 1 when the system reports none.
inline double escalaDe(HWND janela) {
  const UINT dpi = dpiDe(janela);
  return dpi != 0 ? dpi / 96.0 : 1;
}

// Asks for the window's own DPI on each monitor, so that nothing is drawn small and stretched by
// the system. The manifest of the program declares it already; a test program has none.
inline void pedirDpiPorMonitor() {
  using Contexto = BOOL(WINAPI*)(HANDLE);
  static const auto porContexto = funcaoDoUser32<Contexto>("SetProcessDpiAwarenessContext");
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then the older per-monitor context.
  if (porContexto && (porContexto(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) ||
                      porContexto(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)))))
    return;
  ::SetProcessDPIAware();
}

}  // namespace plataforma

// A stand-in for a system program: writes the command line it was started with, as UTF-8, to the
// file that GRAVAR_LINHA names (appending one line), and ends with status 0. The panel's tests put
// it where the system's rundll32.exe is, to see which page the panel asked to open.
#include <windows.h>

#include <string>

int main() {
  wchar_t arquivo[4096];
  const DWORD n = ::GetEnvironmentVariableW(L"GRAVAR_LINHA", arquivo, 4096);
  if (n == 0 || n >= 4096) return 0;
  const wchar_t* linha = ::GetCommandLineW();
  const int tamanho = ::WideCharToMultiByte(CP_UTF8, 0, linha, -1, nullptr, 0, nullptr, nullptr);
  if (tamanho <= 0) return 0;
  std::string texto(static_cast<std::size_t>(tamanho), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, linha, -1, texto.data(), tamanho, nullptr, nullptr);
  texto.back() = '\n';
  HANDLE h = ::CreateFileW(arquivo, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD escritos = 0;
  ::WriteFile(h, texto.data(), static_cast<DWORD>(texto.size()), &escritos, nullptr);
  ::CloseHandle(h);
  return 0;
}

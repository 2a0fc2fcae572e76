#include "plataforma/processos.hpp"

#include <windows.h>
// tlhelp32.h after windows.h.
#include <tlhelp32.h>

#include <memory>
#include <string>

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {

bool processoRodando(std::string_view nome) {
  if (nome.empty()) return false;
  const std::wstring procurado = windows::largo(nome);
  struct Fechar {
    void operator()(HANDLE h) const { ::CloseHandle(h); }
  };
  HANDLE foto = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (foto == INVALID_HANDLE_VALUE) return false;
  std::unique_ptr<void, Fechar> dono(foto);
  PROCESSENTRY32W p{};
  p.dwSize = sizeof p;
  for (BOOL tem = ::Process32FirstW(foto, &p); tem; tem = ::Process32NextW(foto, &p)) {
    p.szExeFile[std::size(p.szExeFile) - 1] = L'\0';
    // The executable's file name, compared as Windows compares file names: ordinal, without case.
    if (::CompareStringOrdinal(p.szExeFile, -1, procurado.c_str(), static_cast<int>(procurado.size()), TRUE) ==
        CSTR_EQUAL)
      return true;
  }
  return false;
}

}  // namespace plataforma

// The child side of filho.hpp: runs before main() when the command line asks for it.
#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "plataforma/protecao.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace {

using plataforma::windows::estreito;

void escreverEm(HANDLE saida, const std::string& texto) {
  DWORD n = 0;
  ::WriteFile(saida, texto.data(), static_cast<DWORD>(texto.size()), &n, nullptr);
}

// Whether this process, opened by its id as any other process of the user would open it, lets its
// memory be read: before protegerProcesso() it must, after it must not.
bool memoriaLegivel() {
  HANDLE h = ::OpenProcess(PROCESS_VM_READ, FALSE, ::GetCurrentProcessId());
  if (!h) return false;
  ::CloseHandle(h);
  return true;
}

UINT protegido(HANDLE saida) {
  if (!memoriaLegivel()) return 1;
  if (auto r = plataforma::protegerProcesso(); !r) {
    escreverEm(saida, r.error().texto);
    return 2;
  }
  return memoriaLegivel() ? 3 : 0;
}

// The arguments as the system's own parser reads the command line: what the quoting on the
// parent's side has to agree with.
const bool filho = [] {
  int n = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!argv) return false;
  if (n < 3 || std::wstring_view(argv[1]) != L"--tq-filho") {
    ::LocalFree(argv);
    return false;
  }
  const std::wstring_view modo = argv[2];
  const HANDLE saida = ::GetStdHandle(STD_OUTPUT_HANDLE);
  UINT codigo = 0;
  if (modo == L"ecoar") {
    for (int i = 3; i < n; ++i) escreverEm(saida, estreito(argv[i]) + "\n");
  } else if (modo == L"ambiente") {
    if (wchar_t* bloco = ::GetEnvironmentStringsW()) {
      for (const wchar_t* e = bloco; *e; e += std::wstring_view(e).size() + 1) escreverEm(saida, estreito(e) + "\n");
      ::FreeEnvironmentStringsW(bloco);
    }
  } else if (modo == L"proteger") {
    codigo = protegido(saida);
  } else if (modo == L"sair" && n >= 5) {
    escreverEm(::GetStdHandle(STD_ERROR_HANDLE), estreito(argv[4]));
    codigo = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10));
  } else {
    codigo = 99;
  }
  ::LocalFree(argv);
  ::ExitProcess(codigo);
}();

}  // namespace
#endif

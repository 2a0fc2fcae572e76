#include "plataforma/protecao.hpp"

#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {
namespace {

// The process object's access list: the user's other processes may wait for this one, ask its
// name and end it, but not read or write its memory, inject a thread, duplicate its handles or
// change the list back. OWNER RIGHTS (OW) takes from the owner the READ_CONTROL and WRITE_DAC it
// would otherwise always have; SYSTEM keeps full access. An administrator's debug privilege still
// passes, as root's ptrace does on Linux. 0x00101001 is SYNCHRONIZE |
// PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE; 0x001FFFFF is PROCESS_ALL_ACCESS.
constexpr wchar_t listaProcesso[] = L"D:P(A;;0x00101001;;;OW)(A;;0x001FFFFF;;;SY)";

// WER_FAULT_REPORTING_FLAG_NOHEAP.
constexpr DWORD semHeapNosRelatorios = 1;

}  // namespace

base::Vazio protegerProcesso() {
  // No crash dialog and no heap in the reports Windows Error Reporting collects, where the
  // passwords and keys live. Both are settings of this process only; the programs it starts keep
  // their own.
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // kernel32 has it since Vista; MinGW's werapi.h does not compile on its own, so it is looked up.
  using DefinirFlags = HRESULT(WINAPI*)(DWORD);
  if (FARPROC f = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "WerSetFlags"))
    (void)reinterpret_cast<DefinirFlags>(reinterpret_cast<void*>(f))(semHeapNosRelatorios);

  PSECURITY_DESCRIPTOR descritor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(listaProcesso, SDDL_REVISION_1, &descritor, nullptr))
    return base::falha("ConvertStringSecurityDescriptorToSecurityDescriptorW: " + windows::textoErro(::GetLastError()));
  BOOL presente = FALSE, padrao = FALSE;
  PACL lista = nullptr;
  ::GetSecurityDescriptorDacl(descritor, &presente, &lista, &padrao);
  const DWORD r = ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    lista, nullptr);
  ::LocalFree(descritor);
  if (r != ERROR_SUCCESS) return base::falha("SetSecurityInfo: " + windows::textoErro(r));
  return {};
}

base::Segredo tomarVariavel(const char* nome) {
  const std::wstring largo = windows::largo(nome);
  std::wstring valor(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(largo.c_str(), valor.data(), static_cast<DWORD>(valor.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
      valor.clear();  // set, to nothing
      break;
    }
    if (n < valor.size()) {
      valor.resize(n);
      break;
    }
    base::apagar(valor);
    valor.resize(n);
  }
  base::Segredo s{windows::estreito(valor)};

  // The C runtime keeps copies of its own, narrow and wide: overwritten where they are, then
  // dropped with the variable (which _wputenv_s does in the system's block too).
  if (char* c = std::getenv(nome)) base::apagarMemoria(c, std::strlen(c));
  if (wchar_t* w = ::_wgetenv(largo.c_str())) base::apagarMemoria(w, std::wcslen(w) * sizeof(wchar_t));
  // The system's block is rewritten in place when a value keeps its length: the text is
  // overwritten there before the name goes.
  if (!valor.empty()) {
    std::wstring lixo(valor.size(), L'*');
    ::SetEnvironmentVariableW(largo.c_str(), lixo.c_str());
  }
  ::_wputenv_s(largo.c_str(), L"");
  ::SetEnvironmentVariableW(largo.c_str(), nullptr);
  base::apagar(valor);
  return s;
}

}  // namespace plataforma

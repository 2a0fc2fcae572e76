// Starts a Windows program under Wine with the user's folders of a Linux test: the roaming and
// local application-data folders become the folders that XDG_CONFIG_HOME and XDG_DATA_HOME name
// (Wine sets APPDATA and LOCALAPPDATA from its prefix and ignores the caller's). The rest of the
// command line goes to the program unchanged, the standard streams are shared, and the program's
// exit status is this one's. The program runs in a job that ends with this launcher: a test that
// stops the launcher (a signal to its Wine process) stops the program too, while a program that
// starts another one detached on purpose (agente.exe -instalar) may let it break away.
//   lancador.exe PROGRAMA [ARGUMENTOS...]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// "/tmp/x" as the Windows path of the same folder: Wine's Z: drive is the Linux root.
void definirPasta(const wchar_t* variavelLinux, const wchar_t* variavelWindows) {
  wchar_t valor[4096];
  const DWORD n = ::GetEnvironmentVariableW(variavelLinux, valor, 4096);
  if (n == 0 || n >= 4096 || valor[0] != L'/') return;
  std::wstring caminho = L"Z:";
  caminho += valor;
  for (auto& c : caminho)
    if (c == L'/') c = L'\\';
  ::SetEnvironmentVariableW(variavelWindows, caminho.c_str());
}

// The command line after its first argument, by the rules the C runtime splits it with.
const wchar_t* depoisDoPrimeiro(const wchar_t* linha) {
  if (*linha == L'"') {
    ++linha;
    while (*linha && *linha != L'"') ++linha;
    if (*linha) ++linha;
  } else {
    while (*linha && *linha != L' ' && *linha != L'\t') ++linha;
  }
  while (*linha == L' ' || *linha == L'\t') ++linha;
  return linha;
}

}  // namespace

int main() {
  definirPasta(L"XDG_CONFIG_HOME", L"APPDATA");
  definirPasta(L"XDG_DATA_HOME", L"LOCALAPPDATA");
  std::wstring resto = depoisDoPrimeiro(::GetCommandLineW());
  if (resto.empty()) {
    std::fputs("uso: lancador.exe PROGRAMA [ARGUMENTOS...]\n", stderr);
    return 2;
  }
  HANDLE trabalho = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limites{};
  limites.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
  if (trabalho) ::SetInformationJobObject(trabalho, JobObjectExtendedLimitInformation, &limites, sizeof limites);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Suspended until it is in the job, so that nothing it starts escapes it unasked.
  if (!::CreateProcessW(nullptr, resto.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "lancador: CreateProcessW falhou (%lu)\n", ::GetLastError());
    return 127;
  }
  if (trabalho) ::AssignProcessToJobObject(trabalho, pi.hProcess);
  ::ResumeThread(pi.hThread);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(pi.hProcess, &status);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  if (trabalho) ::CloseHandle(trabalho);
  return static_cast<int>(status);
}

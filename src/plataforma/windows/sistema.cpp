#include "plataforma/sistema.hpp"

#include <windows.h>

#include <memory>
#include <string_view>

#include "plataforma/windows/ambiente.hpp"
#include "plataforma/windows/iniciar.hpp"
#include "plataforma/windows/linha_de_comando.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {
namespace {

using windows::estreito;
using windows::largo;
using windows::textoErro;

using windows::Handle;
using windows::iniciar;

struct ApagarAtributos {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST l) const {
    ::DeleteProcThreadAttributeList(l);
    delete[] reinterpret_cast<char*>(l);
  }
};

bool temPasta(std::string_view caminho) { return caminho.find_first_of("/\\:") != std::string_view::npos; }

// The program's full name: a name with no folder is looked up in PATH, with ".exe" added when it
// has no extension, and never in the current folder, which CreateProcessW would search first.
base::Resultado<std::wstring> programaDe(const std::string& nome) {
  if (temPasta(nome)) return largo(nome);
  std::wstring caminho(MAX_PATH, L'\0');
  const std::wstring pastas = largo(windows::variavel(L"PATH"));
  for (;;) {
    const DWORD n = ::SearchPathW(pastas.empty() ? L"" : pastas.c_str(), largo(nome).c_str(), L".exe",
                                  static_cast<DWORD>(caminho.size()), caminho.data(), nullptr);
    if (n == 0) return base::falha("exec: \"" + nome + "\": executable file not found in %PATH%");
    if (n < caminho.size()) {
      caminho.resize(n);
      return caminho;
    }
    caminho.resize(n);
  }
}

[[nodiscard]] base::Resultado<int> aguardar(HANDLE processo) {
  if (::WaitForSingleObject(processo, INFINITE) != WAIT_OBJECT_0)
    return base::falha("wait: " + textoErro(::GetLastError()));
  DWORD codigo = 0;
  if (!::GetExitCodeProcess(processo, &codigo)) return base::falha("wait: " + textoErro(::GetLastError()));
  return static_cast<int>(codigo);
}

}  // namespace

namespace windows {

base::Resultado<Iniciado> iniciar(const std::vector<std::string>& argumentos, const std::vector<std::string>& extra,
                                  const HANDLE (&padroes)[3], DWORD flags) {
  auto linha = windows::linhaDeComando(argumentos);
  if (!linha) return base::falha(linha.error());
  auto programa = programaDe(argumentos[0]);
  if (!programa) return base::falha(programa.error());
  std::wstring ambiente = windows::blocoAmbiente(extra);

  Handle herdados[3];
  std::vector<HANDLE> lista;
  for (int i = 0; i < 3; ++i) {
    if (!padroes[i] || padroes[i] == INVALID_HANDLE_VALUE) continue;
    HANDLE copia = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), padroes[i], ::GetCurrentProcess(), &copia, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
      continue;  // a standard handle that cannot be passed on: the child goes without it
    herdados[i].reset(copia);
    lista.push_back(copia);
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = herdados[0].get();
  si.StartupInfo.hStdOutput = herdados[1].get();
  si.StartupInfo.hStdError = herdados[2].get();
  std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, ApagarAtributos> atributos;
  if (!lista.empty()) {
    SIZE_T tamanho = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &tamanho);
    auto* l = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(new char[tamanho]);
    if (!::InitializeProcThreadAttributeList(l, 1, 0, &tamanho)) {
      const DWORD e = ::GetLastError();
      delete[] reinterpret_cast<char*>(l);
      return base::falha("exec: " + textoErro(e));
    }
    atributos.reset(l);
    if (!::UpdateProcThreadAttribute(l, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, lista.data(),
                                     lista.size() * sizeof(HANDLE), nullptr, nullptr))
      return base::falha("exec: " + textoErro(::GetLastError()));
    si.lpAttributeList = l;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(programa->c_str(), linha->data(), nullptr, nullptr, lista.empty() ? FALSE : TRUE,
                        flags | CREATE_UNICODE_ENVIRONMENT, ambiente.data(), nullptr, &si.StartupInfo, &pi))
    return base::falha("exec: \"" + argumentos[0] + "\": " + textoErro(::GetLastError()));
  ::CloseHandle(pi.hThread);
  return Iniciado{static_cast<int>(pi.dwProcessId), Handle(pi.hProcess)};
}

}  // namespace windows

base::Resultado<std::string> caminhoExecutavel() {
  std::wstring caminho(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
    if (n == 0) return base::falha("GetModuleFileNameW: " + textoErro(::GetLastError()));
    if (n < caminho.size()) {
      caminho.resize(n);
      return estreito(caminho);
    }
    caminho.resize(caminho.size() * 2);  // cut short: try again with more room
  }
}

std::string nomeComputador() {
  wchar_t nome[256] = {};
  DWORD n = static_cast<DWORD>(std::size(nome));
  if (!::GetComputerNameExW(ComputerNamePhysicalDnsHostname, nome, &n)) return {};
  return estreito(std::wstring_view(nome, n));
}

base::Vazio abrirPagina(const std::string& url) {
  // The system's own rundll32 by its full path, not whatever PATH finds first. It hands the rest of
  // its command line to the handler as it is, quotes included, so characters a URL may not hold
  // raw (which would make the quoting put quotes around it) go percent-encoded.
  wchar_t sistema[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryW(sistema, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return base::falha("GetSystemDirectoryW: " + textoErro(::GetLastError()));
  std::string endereco;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == '"' || c == 0x7f) {
      static constexpr char hex[] = "0123456789ABCDEF";
      endereco += '%';
      endereco += hex[c >> 4];
      endereco += hex[c & 0xf];
    } else {
      endereco += static_cast<char>(c);
    }
  }
  const std::string rundll32 = estreito(sistema) + "\\rundll32.exe";
  const HANDLE padroes[3] = {};
  // Nobody waits for the opener: its handle goes at once and Windows keeps no zombie.
  auto r = iniciar({rundll32, "url.dll,FileProtocolHandler", endereco}, {}, padroes, 0);
  if (!r) return base::falha(r.error());
  return {};
}

Programa& Programa::operator=(Programa&& o) noexcept {
  if (this != &o) {
    if (processo_) ::CloseHandle(processo_);
    pid_ = o.pid_;
    processo_ = o.processo_;
    o.pid_ = -1;
    o.processo_ = nullptr;
  }
  return *this;
}

Programa::~Programa() {
  if (processo_) ::CloseHandle(processo_);
}

base::Resultado<int> Programa::esperar() {
  if (!processo_) return base::falha("wait: no child");
  auto r = aguardar(processo_);
  ::CloseHandle(processo_);
  processo_ = nullptr;
  pid_ = -1;
  return r;
}

base::Resultado<Programa> iniciarPrograma(const std::vector<std::string>& argumentos,
                                          const std::vector<std::string>& ambienteExtra) {
  const HANDLE padroes[3] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                             ::GetStdHandle(STD_ERROR_HANDLE)};
  auto r = iniciar(argumentos, ambienteExtra, padroes, 0);
  if (!r) return base::falha(r.error());
  return Programa(r->pid, r->processo.release());
}

base::Resultado<SaidaPrograma> executarPrograma(const std::vector<std::string>& argumentos,
                                                const std::vector<std::string>& ambienteExtra) {
  HANDLE ler = nullptr, escrever = nullptr;
  if (!::CreatePipe(&ler, &escrever, nullptr, 0)) return base::falha("pipe: " + textoErro(::GetLastError()));
  Handle leitura(ler), escrita(escrever);
  // Nothing to read: standard input is the null device rather than whatever this process has.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  Handle nada(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  const HANDLE padroes[3] = {nada.get(), escrita.get(), escrita.get()};
  // No console window for a console program run for its output.
  auto pid = iniciar(argumentos, ambienteExtra, padroes, CREATE_NO_WINDOW);
  // Our copy of the writing end goes at once, so that the read below ends when the child's does.
  escrita.reset();
  if (!pid) return base::falha(pid.error());
  SaidaPrograma s;
  char bloco[4096];
  DWORD n = 0;
  while (::ReadFile(leitura.get(), bloco, sizeof bloco, &n, nullptr) && n > 0) s.texto.append(bloco, n);
  leitura.reset();
  auto st = aguardar(pid->processo.get());
  if (!st) return base::falha(st.error());
  s.status = *st;
  return s;
}

}  // namespace plataforma

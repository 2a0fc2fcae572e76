// Files through the wide-character calls, so that any name the user's folders have works. Owner-
// only modes have no meaning here: a file or folder made in the user's profile (AppData and what
// is under it) inherits the profile's access list, which lets in only the user, SYSTEM and the
// administrators; that is the privacy the Linux side gets from 0700 and 0600.
#include "plataforma/arquivos.hpp"

#include <windows.h>
// After windows.h.
#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "base/log.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {
namespace {

using windows::erroDe;
using windows::largo;

struct FecharHandle {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, FecharHandle>;

base::Erro erroSistema(const std::string& op, const std::string& caminho, DWORD codigo) {
  return base::Erro(erroDe(op, caminho, codigo));
}

bool eSeparador(char c) { return c == '\\' || c == '/'; }

// The folder part of a path; a drive's root keeps its separator ("C:" alone is that drive's
// current folder, not its root).
std::string pastaDe(const std::string& caminho) {
  const auto barra = caminho.find_last_of("\\/");
  if (barra == std::string::npos) return ".";
  if (barra == 0) return caminho.substr(0, 1);
  if (barra == 2 && caminho[1] == ':') return caminho.substr(0, 3);
  return caminho.substr(0, barra);
}

bool eRaiz(const std::string& pasta) {
  return pasta == "." || (pasta.size() == 1 && eSeparador(pasta[0])) ||
         (pasta.size() <= 3 && pasta.size() >= 2 && pasta[1] == ':');
}

DWORD atributosDe(const std::string& caminho) { return ::GetFileAttributesW(largo(caminho).c_str()); }

// Creates `pasta` and its missing parents; folders already there are left as they are.
base::Vazio criarPastas(const std::string& pasta) {
  std::string p = pasta;
  while (p.size() > 1 && eSeparador(p.back()) && !(p.size() == 3 && p[1] == ':')) p.pop_back();
  if (const DWORD a = atributosDe(p); a != INVALID_FILE_ATTRIBUTES) {
    if (a & FILE_ATTRIBUTE_DIRECTORY) return {};
    return base::falha("mkdir " + pasta + ": not a directory");
  }
  if (auto pai = pastaDe(p); pai != p && !eRaiz(pai)) {
    if (auto r = criarPastas(pai); !r) return r;
  }
  if (!::CreateDirectoryW(largo(p).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return base::falha(erroSistema("mkdir", pasta, ::GetLastError()));
  return {};
}

std::string sufixoUnico() {
  std::random_device aleatorio;
  return std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(aleatorio());
}

// Another program (a virus scanner, an indexer, a reader of ours) may hold the file open for a
// moment; a rename that meets it is tried again a few times before it counts as failed.
bool renomear(const std::string& de, const std::string& para, DWORD flags, DWORD& erro) {
  constexpr int tentativas = 10;
  constexpr std::chrono::milliseconds pausa{20};
  for (int i = 0;; ++i) {
    if (::MoveFileExW(largo(de).c_str(), largo(para).c_str(), flags)) return true;
    erro = ::GetLastError();
    if ((erro != ERROR_ACCESS_DENIED && erro != ERROR_SHARING_VIOLATION) || i + 1 == tentativas) return false;
    std::this_thread::sleep_for(pausa);
  }
}

// A refusal of what is at a settings file's name, logged once per text: the panel looks at its
// files every few seconds, and one line says it all.
void registrarUmaVez(const std::string& texto) {
  static std::mutex mu;
  static std::set<std::string> ditos;
  std::lock_guard t(mu);
  if (ditos.insert(texto).second) base::registrar(texto);
}

// Whether the object's owner is this user, or one who may write anywhere anyway (SYSTEM, the
// administrators, which own what an elevated program of the user made).
bool donoConfiavel(HANDLE h) {
  PSID dono = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &dono, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS)
    return false;
  std::unique_ptr<void, decltype(&::LocalFree)> libera(sd, &::LocalFree);
  if (::IsWellKnownSid(dono, WinLocalSystemSid) || ::IsWellKnownSid(dono, WinBuiltinAdministratorsSid)) return true;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  Handle t(token);
  DWORD n = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &n);
  std::vector<std::uint8_t> dados(n);
  if (n == 0 || !::GetTokenInformation(token, TokenUser, dados.data(), n, &n)) return false;
  return ::EqualSid(dono, reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid) != FALSE;
}

// Opens the thing at the name itself (a link or junction is not followed) for reading its status,
// or for reading it too.
Handle abrirSemSeguir(const std::string& caminho, DWORD acesso, bool pasta) {
  return Handle(::CreateFileW(largo(caminho).c_str(), acesso, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | (pasta ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr));
}

bool naoExiste(DWORD erro) { return erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND; }

base::Vazio pastaConfiavel(const std::string& pasta) {
  Handle h = abrirSemSeguir(pasta, READ_CONTROL | FILE_READ_ATTRIBUTES, true);
  if (h.get() == INVALID_HANDLE_VALUE) {
    const DWORD erro = ::GetLastError();
    if (naoExiste(erro)) return {};
    return base::falha(erroSistema("stat", pasta, erro));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.get(), &info)) return base::falha(erroSistema("stat", pasta, ::GetLastError()));
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return base::falha("a pasta " + pasta + " não é uma pasta comum; seus arquivos não são usados");
  if (!donoConfiavel(h.get()))
    return base::falha("a pasta " + pasta + " pertence a outro usuário; seus arquivos não são usados: apague-a");
  return {};
}

// The file as confiavel() wants it, from an open handle: a regular file on disk (not a link, a
// pipe, a device or a folder), of this user.
base::Vazio arquivoConfiavel(const std::string& caminho, HANDLE h, bool dono) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
    return base::falha(caminho + " não é um arquivo comum; ele não é usado: apague-o");
  if (dono && !donoConfiavel(h)) return base::falha(caminho + " pertence a outro usuário; ele não é usado: apague-o");
  return {};
}

base::Resultado<std::string> lerAberto(const std::string& caminho, HANDLE h, std::size_t limite) {
  std::string conteudo;
  char bloco[4096];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, bloco, sizeof bloco, &n, nullptr))
      return base::falha(erroSistema("read", caminho, ::GetLastError()));
    if (n == 0) break;
    if (conteudo.size() + n > limite) return base::falha("read " + caminho + ": file too large");
    conteudo.append(bloco, n);
  }
  return conteudo;
}

base::Resultado<std::string> ler(const std::string& caminho, std::size_t limite, bool privado) {
  // Others may read, replace or remove it meanwhile: what is read is the file as it was opened. A
  // link is not followed; NTFS has no FIFOs, but a name may lead to a pipe or a device, and a
  // read of either may never end, so only a file on disk is read.
  Handle h = abrirSemSeguir(caminho, GENERIC_READ | READ_CONTROL, false);
  if (h.get() == INVALID_HANDLE_VALUE) return base::falha(erroSistema("open", caminho, ::GetLastError()));
  if (auto r = arquivoConfiavel(caminho, h.get(), privado); !r) {
    std::string texto = "read " + r.error().texto;
    registrarUmaVez(texto);
    return base::falha(std::move(texto));
  }
  return lerAberto(caminho, h.get(), limite);
}

bool processoVivo(DWORD pid) {
  Handle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h.get()) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD codigo = 0;
  return !::GetExitCodeProcess(h.get(), &codigo) || codigo == STILL_ACTIVE;
}

// Removes the temporary copies of `caminho` that writers killed mid-write left: "<name>.tmp<pid>-<n>"
// of a process that is gone. A live writer's copy is its own business.
void limparRestos(const std::string& pasta, const std::string& caminho) {
  const auto barra = caminho.find_last_of("\\/");
  const std::string prefixo = (barra == std::string::npos ? caminho : caminho.substr(barra + 1)) + ".tmp";
  WIN32_FIND_DATAW achado{};
  HANDLE busca = ::FindFirstFileW(largo(pasta + "\\" + prefixo + "*").c_str(), &achado);
  if (busca == INVALID_HANDLE_VALUE) return;
  std::unique_ptr<void, decltype(&::FindClose)> fecha(busca, &::FindClose);
  do {
    const std::string nome = windows::estreito(achado.cFileName);
    if (!nome.starts_with(prefixo)) continue;
    const std::string_view resto = std::string_view(nome).substr(prefixo.size());
    const auto hifen = resto.find('-');
    if (hifen == 0 || hifen == std::string_view::npos || hifen + 1 == resto.size() || hifen > 9 ||
        resto.find_first_not_of("0123456789-") != std::string_view::npos ||
        resto.find('-', hifen + 1) != std::string_view::npos)
      continue;
    const DWORD pid = static_cast<DWORD>(std::stoul(std::string(resto.substr(0, hifen))));
    if (pid == 0 || pid == ::GetCurrentProcessId() || processoVivo(pid)) continue;
    ::DeleteFileW(largo(pasta + "\\" + nome).c_str());
  } while (::FindNextFileW(busca, &achado));
}

}  // namespace

base::Resultado<std::string> lerArquivo(const std::string& caminho, std::size_t limite) {
  return ler(caminho, limite, false);
}

base::Vazio confiavel(const std::string& caminho) {
  if (auto r = pastaConfiavel(pastaDe(caminho)); !r) return r;
  Handle h = abrirSemSeguir(caminho, READ_CONTROL | FILE_READ_ATTRIBUTES, false);
  if (h.get() == INVALID_HANDLE_VALUE) {
    const DWORD erro = ::GetLastError();
    if (naoExiste(erro)) return {};
    return base::falha(erroSistema("stat", caminho, erro));
  }
  return arquivoConfiavel(caminho, h.get(), true);
}

base::Resultado<std::string> lerArquivoPrivado(const std::string& caminho, std::size_t limite) {
  if (auto r = pastaConfiavel(pastaDe(caminho)); !r) {
    registrarUmaVez(r.error().texto);
    return base::falha(r.error());
  }
  return ler(caminho, limite, true);
}

Trava::~Trava() {
  if (h_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(h_));
}
Trava::Trava(Trava&& o) noexcept : h_(std::exchange(o.h_, -1)) {}
Trava& Trava::operator=(Trava&& o) noexcept {
  if (this != &o) {
    if (h_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(h_));
    h_ = std::exchange(o.h_, -1);
  }
  return *this;
}

base::Resultado<Trava> travar(const std::string& caminho, std::chrono::milliseconds prazo) {
  // LockFileEx's lock belongs to this handle: two threads of one process exclude each other as
  // two processes do. Closing the handle lets it go.
  Handle h(::CreateFileW(largo(caminho).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return base::falha(erroSistema("open", caminho, ::GetLastError()));
  const auto limite = std::chrono::steady_clock::now() + prazo;
  for (;;) {
    OVERLAPPED o{};
    if (::LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) break;
    const DWORD erro = ::GetLastError();
    if (erro != ERROR_LOCK_VIOLATION && erro != ERROR_IO_PENDING)
      return base::falha(erroSistema("LockFileEx", caminho, erro));
    if (std::chrono::steady_clock::now() >= limite)
      return base::falha("LockFileEx " + caminho + ": outro processo não a soltou em " + std::to_string(prazo.count()) +
                         " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Trava t;
  t.h_ = reinterpret_cast<std::intptr_t>(h.release());
  return t;
}

base::Vazio criarPastaPrivada(const std::string& pasta) {
  if (pasta.empty()) return base::falha("mkdir: empty path");
  if (auto r = criarPastas(pasta); !r) return r;
  const DWORD a = atributosDe(pasta);
  if (a == INVALID_FILE_ATTRIBUTES) return base::falha(erroSistema("stat", pasta, ::GetLastError()));
  // A link or junction in the folder's place could lead anywhere.
  if (!(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT))
    return base::falha("a pasta " + pasta + " não é uma pasta comum; ela foi recusada");
  return {};
}

base::Vazio sincronizarPasta(const std::string&) {
  // Nothing to do: the renames here are made with MOVEFILE_WRITE_THROUGH, which returns once the
  // rename is on disk, and NTFS journals a folder's entries itself.
  return {};
}

base::Resultado<std::string> guardarDeLado(const std::string& caminho) {
  std::string guardado = caminho + ".danificado";
  for (int n = 1;; ++n) {
    // Never over an earlier one: without REPLACE_EXISTING a name taken meanwhile fails the move,
    // and the next name is tried.
    DWORD erro = 0;
    if (atributosDe(guardado) == INVALID_FILE_ATTRIBUTES) {
      if (renomear(caminho, guardado, MOVEFILE_WRITE_THROUGH, erro)) return guardado;
      if (erro != ERROR_ALREADY_EXISTS && erro != ERROR_FILE_EXISTS)
        return base::falha(erroSistema("rename", caminho, erro));
    }
    guardado = caminho + ".danificado." + std::to_string(n);
  }
}

base::Vazio escreverPrivado(const std::string& caminho, std::string_view conteudo, Pasta tipo) {
  if (caminho.empty()) return base::falha("open: empty path");
  const auto pasta = pastaDe(caminho);
  if (tipo != Pasta::existente) {
    if (auto r = tipo == Pasta::privada ? criarPastaPrivada(pasta) : criarPastas(pasta); !r) return r;
  }

  limparRestos(pasta, caminho);
  const std::string temporario = caminho + ".tmp" + sufixoUnico();
  // A new name of our own (CREATE_NEW), not shared while it is written.
  Handle h(
      ::CreateFileW(largo(temporario).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return base::falha(erroSistema("open", caminho, ::GetLastError()));
  auto desistir = [&](const char* op, DWORD codigo) {
    h.reset();
    ::DeleteFileW(largo(temporario).c_str());
    return base::falha(erroSistema(op, caminho, codigo));
  };
  std::size_t feito = 0;
  while (feito < conteudo.size()) {
    constexpr std::size_t maximoPorEscrita = 1 << 30;
    const DWORD pedir = static_cast<DWORD>(std::min(conteudo.size() - feito, maximoPorEscrita));
    DWORD n = 0;
    if (!::WriteFile(h.get(), conteudo.data() + feito, pedir, &n, nullptr)) return desistir("write", ::GetLastError());
    feito += n;
  }
  // On disk before it takes the old file's place: a crash right after the rename must not leave
  // an empty file where the settings were.
  if (!::FlushFileBuffers(h.get())) return desistir("fsync", ::GetLastError());
  h.reset();
  DWORD erro = 0;
  if (!renomear(temporario, caminho, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, erro))
    return desistir("rename", erro);
  return {};
}

base::Vazio criarPrivadoUmaVez(const std::string& caminho, std::string_view conteudo, Pasta tipo) {
  const std::string temporario = caminho + ".nova" + sufixoUnico();
  if (auto r = escreverPrivado(temporario, conteudo, tipo); !r) return r;
  // Without REPLACE_EXISTING the rename fails when the name is taken: of two creators the first
  // one's file stays.
  DWORD erro = 0;
  const bool movido = renomear(temporario, caminho, MOVEFILE_WRITE_THROUGH, erro);
  if (!movido) ::DeleteFileW(largo(temporario).c_str());
  if (!movido && erro != ERROR_ALREADY_EXISTS && erro != ERROR_FILE_EXISTS)
    return base::falha(erroSistema("rename", caminho, erro));
  return {};
}

bool existe(const std::string& caminho) {
  return ::GetFileAttributesW(largo(caminho).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void apagarArquivo(const std::string& caminho) { (void)::DeleteFileW(largo(caminho).c_str()); }

}  // namespace plataforma

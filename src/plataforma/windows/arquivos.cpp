// Files through the wide-character calls, so that any name the user's folders have works. Owner-
// only modes have no meaning here: a file or folder made in the user's profile (AppData and what
// is under it) inherits the profile's access list, which lets in only the user, SYSTEM and the
// administrators; that is the privacy the Linux side gets from 0700 and 0600.
#include "plataforma/arquivos.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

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

}  // namespace

base::Resultado<std::string> lerArquivo(const std::string& caminho, std::size_t limite) {
  // Others may read, replace or remove it meanwhile: what is read is the file as it was opened.
  Handle h(::CreateFileW(largo(caminho).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return base::falha(erroSistema("open", caminho, ::GetLastError()));
  std::string conteudo;
  char bloco[4096];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), bloco, sizeof bloco, &n, nullptr))
      return base::falha(erroSistema("read", caminho, ::GetLastError()));
    if (n == 0) break;
    if (conteudo.size() + n > limite) return base::falha("read " + caminho + ": file too large");
    conteudo.append(bloco, n);
  }
  return conteudo;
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

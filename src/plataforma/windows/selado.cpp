// DPAPI: the system seals the bytes for the current Windows user on this computer, with the
// entropy as a second key the caller keeps. No prompt is ever shown (CRYPTPROTECT_UI_FORBIDDEN).
#include "plataforma/selado.hpp"

#include <windows.h>
// wincrypt.h after windows.h; dpapi.h needs both.
#include <dpapi.h>
#include <wincrypt.h>

#include <limits>

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma {
namespace {

constexpr DWORD semInterface = CRYPTPROTECT_UI_FORBIDDEN;

// An empty input is a blob of no bytes and no address.
DATA_BLOB blobDe(base::Visao v) {
  DATA_BLOB b{};
  b.cbData = static_cast<DWORD>(v.size());
  b.pbData = v.empty() ? nullptr : const_cast<BYTE*>(v.data());
  return b;
}

// Copies what the system allocated and hands it back to LocalFree, wiped first when it holds
// opened data.
base::Bytes copiar(DATA_BLOB& saida, bool apagar) {
  base::Bytes r;
  if (saida.pbData) {
    r.assign(saida.pbData, saida.pbData + saida.cbData);
    if (apagar) ::SecureZeroMemory(saida.pbData, saida.cbData);
    ::LocalFree(saida.pbData);
  }
  return r;
}

bool grandeDemais(base::Visao v) { return v.size() > std::numeric_limits<DWORD>::max(); }

}  // namespace

base::Resultado<base::Bytes> proteger(base::Visao dados, base::Visao entropia) {
  if (grandeDemais(dados) || grandeDemais(entropia)) return base::falha("selado: dados grandes demais");
  DATA_BLOB entrada = blobDe(dados), chave = blobDe(entropia), saida{};
  if (!::CryptProtectData(&entrada, nullptr, entropia.empty() ? nullptr : &chave, nullptr, nullptr, semInterface,
                          &saida))
    return base::falha(windows::textoErro(::GetLastError()));
  return copiar(saida, false);
}

base::Resultado<base::Bytes> abrir(base::Visao selado, base::Visao entropia) {
  if (grandeDemais(selado) || grandeDemais(entropia)) return base::falha("selado: dados grandes demais");
  DATA_BLOB entrada = blobDe(selado), chave = blobDe(entropia), saida{};
  if (!::CryptUnprotectData(&entrada, nullptr, entropia.empty() ? nullptr : &chave, nullptr, nullptr, semInterface,
                            &saida))
    return base::falha(windows::textoErro(::GetLastError()));
  return copiar(saida, true);
}

}  // namespace plataforma

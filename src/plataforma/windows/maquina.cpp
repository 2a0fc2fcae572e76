// The machine GUID is what Windows keeps in the registry. No file is read by default; a test that
// names files plays another computer through them without touching the real value, which only an
// administrator may change.
#include "plataforma/maquina_sistema.hpp"

#include <windows.h>

#include <memory>
#include <type_traits>

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma::interno {
namespace {

// The buffer the value is read into, zero-filled: 128 UTF-16 units. A longer value is no GUID.
constexpr DWORD tamanhoMaximoGuid = 256;

struct FecharChave {
  void operator()(HKEY k) const { ::RegCloseKey(k); }
};

std::string guidDoRegistro() {
  HKEY aberta = nullptr;
  // The 64-bit view: a 32-bit build would otherwise read the redirected WOW64 key, which has no GUID.
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY,
                      &aberta) != ERROR_SUCCESS)
    return {};
  std::unique_ptr<std::remove_pointer_t<HKEY>, FecharChave> chave(aberta);
  wchar_t valor[tamanhoMaximoGuid / sizeof(wchar_t)] = {};
  DWORD tamanho = tamanhoMaximoGuid;
  // The value's type is not looked at: whatever its bytes are, read as UTF-16 up to the first zero.
  if (::RegQueryValueExW(chave.get(), L"MachineGuid", nullptr, nullptr, reinterpret_cast<BYTE*>(valor), &tamanho) !=
      ERROR_SUCCESS)
    return {};
  std::size_t n = 0;
  while (n < std::size(valor) && valor[n] != L'\0') ++n;
  return windows::estreito(std::wstring_view(valor, n));
}

}  // namespace

std::vector<std::string> arquivosMaquinaDoSistema() { return {}; }

std::string guidDoSistema() { return guidDoRegistro(); }

}  // namespace plataforma::interno

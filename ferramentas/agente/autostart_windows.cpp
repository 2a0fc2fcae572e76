#include <windows.h>

#include "autostart.hpp"
#include "plataforma/windows/linha_de_comando.hpp"
#include "plataforma/windows/texto_largo.hpp"

namespace agente {

base::Resultado<std::wstring> linhaRun(const std::vector<std::string>& argumentos) {
  if (argumentos.empty()) return base::falha("início automático: nenhum programa");
  // linhaDeComando refuses what cannot be passed (a quote in the program, a zero byte).
  auto linha = plataforma::windows::linhaDeComando(argumentos);
  if (!linha) return base::falha(linha.error());
  std::wstring r = L"\"" + plataforma::windows::largo(argumentos[0]) + L"\"";
  for (std::size_t i = 1; i < argumentos.size(); ++i)
    r += L" " + plataforma::windows::citarArgumento(plataforma::windows::largo(argumentos[i]));
  return r;
}

base::Vazio escreverAutostart(const std::vector<std::string>& argumentos) {
  auto linha = linhaRun(argumentos);
  if (!linha) return base::falha(linha.error());
  HKEY chave = nullptr;
  LSTATUS rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, chaveRun, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                 nullptr, &chave, nullptr);
  if (rc != ERROR_SUCCESS) return base::falha(plataforma::windows::erroDe("RegCreateKeyExW", "HKCU\\...\\Run", rc));
  const auto bytes = static_cast<DWORD>((linha->size() + 1) * sizeof(wchar_t));
  rc = ::RegSetValueExW(chave, valorRunAgente, 0, REG_SZ, reinterpret_cast<const BYTE*>(linha->c_str()), bytes);
  ::RegCloseKey(chave);
  if (rc != ERROR_SUCCESS) return base::falha(plataforma::windows::erroDe("RegSetValueExW", "TavelQuimoraAgente", rc));
  return {};
}

}  // namespace agente

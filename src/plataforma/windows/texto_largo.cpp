#include "plataforma/windows/texto_largo.hpp"

#include <windows.h>

#include <climits>

namespace plataforma::windows {

std::wstring largo(std::string_view texto) {
  if (texto.empty() || texto.size() > INT_MAX) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), r.data(), n);
  return r;
}

std::string estreito(std::wstring_view texto) {
  if (texto.empty() || texto.size() > INT_MAX) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string r(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), r.data(), n, nullptr, nullptr);
  return r;
}

std::string textoErro(unsigned long codigo) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, codigo,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string texto;
  if (n > 0 && buffer) texto = estreito(std::wstring_view(buffer, n));
  if (buffer) ::LocalFree(buffer);
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  if (texto.empty()) return "error " + std::to_string(codigo);
  return texto;
}

std::string erroDe(std::string_view op, std::string_view caminho, unsigned long codigo) {
  std::string r(op);
  if (!caminho.empty()) r.append(" ").append(caminho);
  return r + ": " + textoErro(codigo);
}

}  // namespace plataforma::windows

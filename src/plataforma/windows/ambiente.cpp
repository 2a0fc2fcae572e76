#include "plataforma/windows/ambiente.hpp"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string_view>

#include "plataforma/windows/texto_largo.hpp"

namespace plataforma::windows {
namespace {

// The name part of "NOME=valor". The per-drive current folders are kept as "=C:=C:\\pasta": their
// name begins with the "=" that would otherwise end it.
std::wstring_view nomeDe(std::wstring_view entrada) {
  const auto igual = entrada.find(L'=', 1);
  return igual == std::wstring_view::npos ? entrada : entrada.substr(0, igual);
}

int comparar(std::wstring_view a, std::wstring_view b) {
  const auto tamanho = [](std::wstring_view s) { return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX)); };
  return ::CompareStringOrdinal(a.data(), tamanho(a), b.data(), tamanho(b), TRUE) - CSTR_EQUAL;
}

}  // namespace

std::string variavel(const wchar_t* nome) {
  std::wstring valor(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(nome, valor.data(), static_cast<DWORD>(valor.size()));
    if (n == 0) return {};  // unset, or set to nothing
    if (n < valor.size()) {
      valor.resize(n);
      return estreito(valor);
    }
    valor.resize(n);  // n counts the terminating zero when the buffer was too small
  }
}

std::wstring montarBloco(const std::vector<std::wstring>& atuais, const std::vector<std::string>& extra) {
  std::vector<std::wstring> entradas;
  const auto por = [&](std::wstring e) {
    if (e.empty()) return;
    auto igual = std::find_if(entradas.begin(), entradas.end(),
                              [&](const std::wstring& x) { return comparar(nomeDe(x), nomeDe(e)) == 0; });
    if (igual != entradas.end())
      *igual = std::move(e);
    else
      entradas.push_back(std::move(e));
  };
  for (const auto& e : atuais) por(e);
  for (const auto& e : extra) por(largo(e));
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const std::wstring& a, const std::wstring& b) { return comparar(nomeDe(a), nomeDe(b)) < 0; });
  std::wstring bloco;
  for (const auto& e : entradas) {
    bloco += e;
    bloco.push_back(L'\0');
  }
  // An empty block is still two zeros.
  if (bloco.empty()) bloco.push_back(L'\0');
  bloco.push_back(L'\0');
  return bloco;
}

std::wstring blocoAmbiente(const std::vector<std::string>& extra) {
  std::vector<std::wstring> atuais;
  if (wchar_t* bloco = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = bloco; *e; e += std::wstring_view(e).size() + 1) atuais.emplace_back(e);
    ::FreeEnvironmentStringsW(bloco);
  }
  return montarBloco(atuais, extra);
}

}  // namespace plataforma::windows

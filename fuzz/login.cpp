// conta.json as anyone may write it: loading and opening the key give a login, nothing, or an
// error, never a crash. The sealed store works in a folder of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "visualizador/login.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char pasta[] = "/tmp/tq-fuzz-loginXXXXXX";
  if (!mkdtemp(pasta)) std::abort();
  setenv("XDG_DATA_HOME", pasta, 1);
  setenv("XDG_CONFIG_HOME", pasta, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  if (auto l = visualizador::lerLogin(texto)) {
    if (l->Token.empty()) __builtin_trap();
    auto k = visualizador::chave(*l);
    if (!k && k.error().texto.empty()) __builtin_trap();
  }
  // The raw input as a chave_conta member.
  visualizador::loginSalvo l{"s:1", "e", "t", std::string(texto)};
  auto k = visualizador::chave(l);
  if (!k && k.error().texto.empty()) __builtin_trap();
  return 0;
}

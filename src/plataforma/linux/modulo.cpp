#include "plataforma/modulo.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "plataforma/sistema.hpp"

namespace plataforma {

base::Resultado<void*> simboloDoModulo(const std::string& arquivo, const char* simbolo) {
  static std::mutex mu;
  static std::map<std::string, void*> carregados;  // never closed: code from them may still run at exit
  std::lock_guard lk(mu);
  void*& h = carregados[arquivo];
  if (!h) {
    auto exe = caminhoExecutavel();
    if (!exe) return base::falha(exe.error());
    const auto caminho = std::filesystem::path(*exe).parent_path() / arquivo;
    // RTLD_NOW: a symbol the module lacks fails here, with a message, rather than at some call.
    h = ::dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* e = ::dlerror();
      return base::falha(e ? std::string(e) : "dlopen " + caminho.string());
    }
  }
  ::dlerror();
  void* s = ::dlsym(h, simbolo);
  if (!s) {
    const char* e = ::dlerror();
    return base::falha(e ? std::string(e) : arquivo + ": " + simbolo + ": símbolo ausente");
  }
  return s;
}

}  // namespace plataforma

#include "plataforma/protecao.hpp"

#include <sys/prctl.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errno.hpp"

namespace plataforma {

base::Vazio protegerProcesso() {
  // Not dumpable: no core file, no ptrace by the same user, and /proc/<pid>/mem and environ
  // become root's. Reset by the kernel on exec, so the programs we start keep their own setting.
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
    return base::falha(std::string("prctl PR_SET_DUMPABLE: ") + base::textoErrno(errno));
  return {};
}

base::Segredo tomarVariavel(const char* nome) {
  char* valor = std::getenv(nome);
  if (valor == nullptr) return {};
  base::Segredo s{std::string(valor)};
  // The text lives on in the block the process started with (what /proc/<pid>/environ shows) even
  // once the name is unset: overwrite it first. Nothing else of ours holds a pointer to it.
  base::apagarMemoria(valor, std::strlen(valor));
  ::unsetenv(nome);
  return s;
}

}  // namespace plataforma

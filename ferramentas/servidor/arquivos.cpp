#include "arquivos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/descritor.hpp"
#include "base/errno.hpp"

namespace servidor {

base::Resultado<std::string> lerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return base::falha("open " + caminho + ": " + base::textoErrno(errno));
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

base::Vazio gravarPrivado(const std::string& caminho, const std::string& conteudo) {
  std::string tmp = caminho + ".tmp";
  base::Descritor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.valido()) return base::falha("open " + tmp + ": " + base::textoErrno(errno));
  std::size_t feito = 0;
  while (feito < conteudo.size()) {
    ssize_t n = ::write(fd.get(), conteudo.data() + feito, conteudo.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string e = base::textoErrno(errno);
      fd.fechar();
      ::unlink(tmp.c_str());
      return base::falha("write " + tmp + ": " + e);
    }
    feito += static_cast<std::size_t>(n);
  }
  ::fsync(fd.get());
  fd.fechar();
  if (::rename(tmp.c_str(), caminho.c_str()) != 0) {
    std::string e = base::textoErrno(errno);
    ::unlink(tmp.c_str());
    return base::falha("rename " + caminho + ": " + e);
  }
  return {};
}

base::Vazio criarPasta(const std::string& caminho) {
  if (caminho.empty()) return base::falha("pasta vazia");
  for (std::size_t p = 1; p <= caminho.size(); ++p) {
    if (p != caminho.size() && caminho[p] != '/') continue;
    std::string parte = caminho.substr(0, p);
    if (::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST)
      return base::falha("mkdir " + parte + ": " + base::textoErrno(errno));
  }
  return {};
}

}  // namespace servidor

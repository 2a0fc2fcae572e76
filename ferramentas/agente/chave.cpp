#include "chave.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/descritor.hpp"
#include "base/errno.hpp"
#include "base/hex.hpp"
#include "seguranca/seguranca.hpp"

namespace agente {
namespace {

constexpr std::size_t tamanhoTexto = 64;

bool chaveValida(const std::string& s) {
  if (s.size() != tamanhoTexto) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

[[nodiscard]] base::Resultado<std::string> ler(const std::string& caminho) {
  base::Descritor fd(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valido()) return base::falha("open " + caminho + ": " + base::textoErrno(errno));
  char buf[tamanhoTexto + 2];
  std::size_t n = 0;
  for (;;) {
    ssize_t r = ::read(fd.get(), buf + n, sizeof buf - n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return base::falha("read " + caminho + ": " + base::textoErrno(errno));
    n += static_cast<std::size_t>(r);
    if (r == 0 || n == sizeof buf) break;
  }
  std::string s(buf, n);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!chaveValida(s)) return base::falha(caminho + ": não é uma chave do agente");
  return s;
}

// Written whole under a temporary name and linked into place, so that the key is either all
// there or not there, and a second agent starting at the same moment keeps the first one's.
[[nodiscard]] base::Vazio criar(const std::string& caminho, const std::string& chave) {
  const std::string tmp = caminho + ".tmp";
  ::unlink(tmp.c_str());
  base::Descritor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valido()) return base::falha("open " + tmp + ": " + base::textoErrno(errno));
  const std::string conteudo = chave + "\n";
  bool ok = ::write(fd.get(), conteudo.data(), conteudo.size()) == static_cast<ssize_t>(conteudo.size());
  ok = ::fsync(fd.get()) == 0 && ok;
  ok = fd.fechar() == 0 && ok;
  int erro = errno;
  if (ok && ::link(tmp.c_str(), caminho.c_str()) != 0 && errno != EEXIST) {
    erro = errno;
    ok = false;
  }
  ::unlink(tmp.c_str());
  if (!ok) return base::falha("write " + caminho + ": " + base::textoErrno(erro));
  auto barra = caminho.rfind('/');
  base::Descritor pasta(
      ::open(barra == std::string::npos ? "." : caminho.substr(0, barra).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (pasta.valido()) (void)::fsync(pasta.get());
  return {};
}

}  // namespace

base::Resultado<std::string> carregarChave(const std::string& caminho) {
  if (::access(caminho.c_str(), F_OK) != 0 && errno == ENOENT) {
    auto aleatorio = seguranca::Desafio();
    if (auto r = criar(caminho, base::hex(base::Visao(aleatorio.data(), aleatorio.size()))); !r)
      return base::falha(r.error());
  }
  return ler(caminho);
}

}  // namespace agente

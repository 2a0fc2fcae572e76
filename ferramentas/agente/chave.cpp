#include "chave.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/descritor.hpp"
#include "base/errno.hpp"
#include "base/hex.hpp"
#include "plataforma/arquivos.hpp"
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

}  // namespace

base::Resultado<std::string> carregarChave(const std::string& caminho) {
  if (::access(caminho.c_str(), F_OK) != 0 && errno == ENOENT) {
    auto aleatorio = seguranca::Desafio();
    // A second agent starting at the same moment keeps the first one's key.
    if (auto r = plataforma::criarPrivadoUmaVez(
            caminho, base::hex(base::Visao(aleatorio.data(), aleatorio.size())) + "\n", plataforma::Pasta::comum);
        !r)
      return base::falha(r.error());
  }
  return ler(caminho);
}

}  // namespace agente

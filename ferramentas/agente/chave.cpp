#include "chave.hpp"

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
  // A little more than a key and its line break: anything longer is not one, and is not read whole.
  auto texto = plataforma::lerArquivo(caminho, tamanhoTexto + 2);
  if (!texto) return base::falha(texto.error());
  std::string s = std::move(*texto);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!chaveValida(s)) return base::falha(caminho + ": não é uma chave do agente");
  return s;
}

}  // namespace

base::Resultado<std::string> carregarChave(const std::string& caminho) {
  if (!plataforma::existe(caminho)) {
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

// Command lines of any shape (arguments separated by NUL bytes) against the viewer's options:
// an outcome and a message, never a crash; what is left over is a tail of the arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/flags.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < tamanho; ++i) {
    if (dados[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(dados[i]);
  }
  base::Opcoes o("visualizador");
  o.texto("servidor", "", "endereço do servidor (host:porta)");
  o.texto("id", "", "ID do computador");
  o.booleano("conta", false, "entra com a conta salva");
  o.texto("senha-conta", "", "senha da conta");
  o.booleano("sem-direto", false, "não tenta o caminho direto");
  auto a = o.analisar(args);
  using D = base::Opcoes::Desfecho;
  if (a.desfecho == D::Erro && a.mensagem.empty()) __builtin_trap();
  if (a.desfecho == D::Seguir) {
    if (a.resto.size() > args.size()) __builtin_trap();
    for (std::size_t i = 0; i < a.resto.size(); ++i)
      if (a.resto[i] != args[args.size() - a.resto.size() + i]) __builtin_trap();
  }
  if (o.uso().empty()) __builtin_trap();
  (void)base::citar(args.front());
  return 0;
}

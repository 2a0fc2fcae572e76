#include "visualizador/conta/conta_linha.hpp"

#include "base/exibivel.hpp"
#include "base/hex.hpp"
#include "base/unicode.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/formatar.hpp"
#include "visualizador/login.hpp"
#include "visualizador/maquina_id.hpp"

namespace visualizador {
namespace {

constexpr std::size_t larguraNome = 30;  // names are padded to this many code points

}  // namespace

std::string listagem(const conta::Resposta& r) {
  // Every text here is the account service's, bound for a terminal.
  const auto n = r.Dispositivos.size();
  std::string s = "conta " + base::textoExibivel(r.Email) + ": " + std::to_string(n) +
                  (n == 1 ? " computador\n" : " computadores\n");
  for (const auto& d : r.Dispositivos) {
    std::string nome = base::textoExibivel(d.Nome);
    for (auto k = base::contarCodigos(nome); k < larguraNome; ++k) nome += ' ';
    s += "  " + base::textoExibivel(formatarID(d.ID)) + "  " + nome + " " + (d.Online ? "online" : "offline") + "\n";
  }
  return s;
}

base::Vazio contaPorLinha(const std::string& servidor, const std::string& email, const base::Segredo& senha, bool criar,
                          std::ostream& saida) {
  if (auto e = seguranca::ConferirEmail(email); !e) return e;
  const std::string endereco = servidor.empty() ? servidorAtual() : servidor;
  const std::string normalizado = seguranca::NormalizarEmail(email);

  conta::Pedido pedido;
  pedido.Acao = criar ? "criar" : "entrar";
  pedido.Email = normalizado;
  pedido.Login = base::hex(seguranca::ChaveLogin(senha.ver(), normalizado));
  pedido.Maquina = maquinaID();
  auto r = conta::Pedir(endereco, impressaoDe(endereco), aprenderImpressao(endereco), pedido);
  base::apagar(pedido.Login);  // the verifier signs in as well as the password does
  if (!r) return base::falha(r.error());

  const auto chaveConta = seguranca::ChaveConta(senha.ver(), normalizado);
  if (auto e = salvarLogin(endereco, r->Email, r->Token, chaveConta); !e) return e;

  saida << listagem(*r);
  saida.flush();
  return {};
}

}  // namespace visualizador

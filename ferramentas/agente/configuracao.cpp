#include "configuracao.hpp"

#include "base/json.hpp"
#include "plataforma/arquivos.hpp"
#include "seguranca/seguranca.hpp"

namespace agente {
namespace {

// Letters and digits that cannot be mistaken for one another when read aloud or typed.
constexpr std::string_view alfabetoSenha = "abcdefghjkmnpqrstuvwxyz23456789";
constexpr std::size_t tamanhoSenha = 8;

std::string idNovo() {
  auto r = seguranca::Desafio();
  std::uint64_t n = 0;
  for (int i = 0; i < 8; ++i) n = (n << 8) | r[i];
  // Nine digits with no leading zero, so that the ID survives being read as a number.
  return std::to_string(100000000 + n % 900000000);
}

std::string senhaNova() {
  std::string s;
  while (s.size() < tamanhoSenha) {
    auto r = seguranca::Desafio();
    for (auto b : r) {
      // Rejection keeps every letter equally likely.
      if (b >= 256 - 256 % alfabetoSenha.size()) continue;
      s += alfabetoSenha[b % alfabetoSenha.size()];
      if (s.size() == tamanhoSenha) break;
    }
  }
  return s;
}

[[nodiscard]] base::Resultado<base::Json> lerObjeto(const std::string& caminho, bool& existe) {
  existe = plataforma::existe(caminho);
  if (!existe) return base::Json::object();
  auto texto = plataforma::lerArquivo(caminho);
  if (!texto) return base::falha(texto.error());
  if (texto->find_first_not_of(" \t\r\n") == std::string::npos) return base::Json::object();
  auto j = base::lerJson(*texto);
  if (!j) return base::falha(caminho + ": " + j.error().texto);
  if (!j->is_object()) return base::falha(caminho + ": não é um objeto JSON");
  return *j;
}

Configuracao deObjeto(const base::Json& j) {
  Configuracao c;
  c.id = base::textoDe(j, "id");
  c.senha = base::textoDe(j, "senha");
  c.servidor = base::textoDe(j, "servidor");
  c.impressaoServidor = base::textoDe(j, "impressao_servidor");
  c.conta = base::textoDe(j, "conta");
  c.chaveConta = base::textoDe(j, "chave_conta");
  c.segredo = base::textoDe(j, "segredo");
  return c;
}

}  // namespace

base::Resultado<Configuracao> lerConfiguracao(const std::string& caminho) {
  bool existe = false;
  auto j = lerObjeto(caminho, existe);
  if (!j) return base::falha(j.error());
  return deObjeto(*j);
}

base::Resultado<Configuracao> prepararConfiguracao(const std::string& caminho) {
  bool existe = false;
  auto j = lerObjeto(caminho, existe);
  if (!j) return base::falha(j.error());
  bool mudou = !existe;
  if (base::textoDe(*j, "id").empty()) {
    (*j)["id"] = idNovo();
    mudou = true;
  }
  if (base::textoDe(*j, "senha").empty()) {
    (*j)["senha"] = senhaNova();
    mudou = true;
  }
  if (mudou)
    if (auto r = plataforma::escreverPrivado(caminho, base::escreverJson(*j, 2)); !r) return base::falha(r.error());
  return deObjeto(*j);
}

}  // namespace agente

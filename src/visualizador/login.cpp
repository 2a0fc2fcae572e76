#include "visualizador/login.hpp"

#include <openssl/crypto.h>

#include "base/json.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/pastas.hpp"
#include "plataforma/selado.hpp"

namespace visualizador {

base::Resultado<base::Bytes> protegerDPAPI(base::Visao dados) {
  return plataforma::proteger(dados, base::visao(entropiaDPAPI));
}

base::Resultado<base::Bytes> abrirDPAPI(base::Visao selado) {
  return plataforma::abrir(selado, base::visao(entropiaDPAPI));
}

std::string caminhoLogin() {
  auto pasta = plataforma::pastaDoPrograma();
  return pasta.empty() ? std::string() : pasta + "/conta.json";
}

std::optional<loginSalvo> lerLogin(std::string_view texto) {
  auto j = base::lerJson(texto);
  if (!j || !j->is_object()) return std::nullopt;
  loginSalvo l;
  l.Servidor = base::textoDe(*j, "servidor");
  l.Email = base::textoDe(*j, "email");
  l.ChaveConta = base::textoDe(*j, "chave_conta");
  const std::string token = base::textoDe(*j, "token");
  l.Token = token;
  if (auto bytes = seguranca::deBase64(token); bytes && !bytes->empty()) {
    if (auto aberto = abrirDPAPI(*bytes)) l.Token = base::texto(*aberto);
  }
  if (l.Token.empty()) return std::nullopt;
  return l;
}

std::optional<loginSalvo> carregarLogin() {
  auto caminho = caminhoLogin();
  if (caminho.empty()) return std::nullopt;
  auto texto = plataforma::lerArquivoPrivado(caminho);
  if (!texto) return std::nullopt;
  return lerLogin(*texto);
}

base::Vazio salvarLogin(const std::string& servidor, const std::string& email, const std::string& token,
                        base::Visao chaveConta) {
  auto chaveSelada = protegerDPAPI(chaveConta);
  if (!chaveSelada) return base::falha(chaveSelada.error());
  std::string tokenSelado;
  if (!token.empty()) {
    auto t = protegerDPAPI(base::visao(token));
    if (!t) return base::falha(t.error());
    tokenSelado = seguranca::base64(*t);
  }
  base::JsonOrdenado j = base::JsonOrdenado::object();
  j["servidor"] = servidor;
  j["email"] = email;
  j["token"] = tokenSelado;
  j["chave_conta"] = seguranca::base64(*chaveSelada);
  return plataforma::escreverPrivado(caminhoLogin(), base::escreverJson(j, 2));
}

void apagarLogin() {
  auto caminho = caminhoLogin();
  if (!caminho.empty()) plataforma::apagarArquivo(caminho);
}

base::Resultado<seguranca::Chave32> chave(const loginSalvo& login) {
  auto selada = seguranca::deBase64(login.ChaveConta);
  if (!selada) return base::falha(selada.error());
  auto aberta = abrirDPAPI(*selada);
  if (!aberta || aberta->size() != seguranca::Chave32{}.size()) {
    if (aberta) OPENSSL_cleanse(aberta->data(), aberta->size());
    return base::falha(erroChaveConta);
  }
  seguranca::Chave32 k{};
  std::copy(aberta->begin(), aberta->end(), k.begin());
  OPENSSL_cleanse(aberta->data(), aberta->size());
  return k;
}

}  // namespace visualizador

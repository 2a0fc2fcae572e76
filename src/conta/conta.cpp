#include "conta/conta.hpp"

#include <chrono>

#include "base/json.hpp"
#include "base/segredo.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tls.hpp"
#include "seguranca/seguranca.hpp"

namespace conta {
namespace {

constexpr std::chrono::seconds limiteConexao{10};  // dial and handshake together
constexpr std::chrono::seconds limiteTroca{30};    // the request and its reply

}  // namespace

std::string jsonPedido(const Pedido& p) {
  base::JsonOrdenado j = base::JsonOrdenado::object();
  j["acao"] = p.Acao;
  auto membro = [&](const char* chave, const std::string& valor) {
    if (!valor.empty()) j[chave] = valor;
  };
  membro("email", p.Email);
  membro("login", p.Login);
  membro("nome", p.Nome);
  membro("token", p.Token);
  membro("id", p.ID);
  membro("maquina", p.Maquina);
  return base::escreverJson(j);
}

base::Resultado<Resposta> lerResposta(std::string_view json) {
  auto j = base::lerJson(json);
  if (!j) return base::falha("resposta inválida do servidor: " + j.error().texto);
  if (!j->is_object()) return base::falha("resposta inválida do servidor: a resposta não é um objeto JSON");
  Resposta r;
  // A member of the wrong type is as malformed as bad JSON; absent members keep their empty value.
  try {
    auto texto = [&](const char* chave, std::string& destino) {
      auto it = j->find(chave);
      if (it != j->end() && !it->is_null()) destino = it->get<std::string>();
    };
    texto("token", r.Token);
    texto("email", r.Email);
    texto("segredo", r.Segredo);
    texto("site", r.Site);
    auto lista = j->find("dispositivos");
    if (lista != j->end() && !lista->is_null()) {
      // Walked in place: the list is the bulk of the reply, and a copy of it would double that.
      if (!lista->is_array()) throw std::runtime_error("dispositivos não é uma lista JSON");
      for (const auto& d : *lista) {
        Dispositivo disp;
        if (!d.is_object()) throw std::runtime_error("dispositivo não é um objeto JSON");
        if (auto it = d.find("id"); it != d.end() && !it->is_null()) disp.ID = it->get<std::string>();
        if (auto it = d.find("nome"); it != d.end() && !it->is_null()) disp.Nome = it->get<std::string>();
        if (auto it = d.find("online"); it != d.end() && !it->is_null()) disp.Online = it->get<bool>();
        if (auto it = d.find("visto"); it != d.end() && !it->is_null()) {
          // Only an integer that fits: converting a fraction or a huge number would be undefined.
          if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX))
            throw std::runtime_error("visto não é um inteiro de 64 bits");
          disp.Visto = it->get<std::int64_t>();
        }
        r.Dispositivos.push_back(std::move(disp));
      }
    }
  } catch (const std::exception& e) {
    return base::falha(std::string("resposta inválida do servidor: ") + e.what());
  }
  return r;
}

base::Resultado<Resposta> Pedir(const std::string& servidor, const std::string& esperada,
                                std::function<void(const std::string&)> aprender, const Pedido& pedido) {
  auto c = rede::discarTLS(servidor, seguranca::ConfigCliente(esperada, std::move(aprender)), limiteConexao);
  if (!c) return base::falha(c.error());
  auto& f = **c;
  struct Fechar {
    rede::Fluxo& f;
    ~Fechar() { f.fechar(); }
  } fechar{f};

  f.definirPrazo(rede::Relogio::now() + limiteTroca);
  std::string json = jsonPedido(pedido);  // carries the login verifier on sign-in
  auto escrita = protocolo::Escrever(f, protocolo::TipoConta, base::visao(json));
  base::apagar(json);
  if (!escrita) return base::falha(escrita.error());
  auto m = protocolo::Ler(f, TamanhoMaximoResposta);
  if (!m) return base::falha(m.error());
  switch (m->tipo) {
    case protocolo::TipoOK:
      return lerResposta({reinterpret_cast<const char*>(m->dados.data()), m->dados.size()});
    case protocolo::TipoErro:
      return base::falha(base::texto(m->dados));
    default:
      return base::falha("resposta inesperada " + std::to_string(m->tipo));
  }
}

}  // namespace conta

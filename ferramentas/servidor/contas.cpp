#include "contas.hpp"

#include <ctime>

#include "base/hex.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "seguranca/seguranca.hpp"

namespace servidor {
namespace {

constexpr std::size_t campoMaximo = 512;  // longest text we store for any member

std::int64_t agoraUnix() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string aleatorioHex(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes * 2) {
    auto d = seguranca::Desafio();
    s += base::hex(base::Visao(d.data(), d.size()));
  }
  return s.substr(0, bytes * 2);
}

std::string hashToken(const std::string& token) { return seguranca::Impressao(base::visao(token)); }

// The login is hashed as text, so only its one spelling, lower-case hex, may stand for it.
bool hexMinusculo(const std::string& s) {
  auto b = base::deHex(s);
  return b && base::hex(*b) == s;
}

}  // namespace

std::string verificadorDe(const std::string& salHex, const std::string& login) {
  auto sal = base::deHex(salHex);
  base::Bytes entrada = sal ? *sal : base::Bytes{};
  entrada.insert(entrada.end(), login.begin(), login.end());
  return seguranca::Impressao(entrada);
}

ServicoContas::ServicoContas(Banco& banco, std::string site, std::chrono::seconds validade,
                             std::function<bool(const std::string&)> online,
                             std::function<std::optional<std::string>(const std::string&)> maquina)
    : banco_(banco),
      site_(std::move(site)),
      validade_(validade),
      online_(std::move(online)),
      maquina_(std::move(maquina)) {}

base::Resultado<std::string> ServicoContas::atender(std::string_view texto) {
  auto j = base::lerJson(texto);
  if (!j || !j->is_object()) return base::falha("pedido inválido");
  std::string campos[7];
  const char* nomes[7] = {"acao", "email", "login", "nome", "token", "id", "maquina"};
  for (int i = 0; i < 7; ++i) {
    auto it = j->find(nomes[i]);
    if (it == j->end() || it->is_null()) continue;
    if (!it->is_string()) return base::falha("pedido inválido");
    campos[i] = it->get<std::string>();
    if (campos[i].size() > campoMaximo) return base::falha("pedido inválido");
  }
  const std::string &acao = campos[0], &login = campos[2], &nome = campos[3], &token = campos[4], &id = campos[5],
                    &maquina = campos[6];
  const std::string email = seguranca::NormalizarEmail(campos[1]);

  if (acao == "entrar" || acao == "criar") return entrarOuCriar(acao == "criar", email, login, maquina);

  if (acao == "sair") {
    if (!token.empty())
      if (auto r = banco_.apagarToken(hashToken(token)); !r) return base::falha(r.error());
    return std::string("{}");
  }

  if (acao != "lista" && acao != "vincular" && acao != "desvincular") return base::falha("ação desconhecida");
  auto s = sessao(token);
  if (!s) return base::falha(s.error());

  if (acao == "lista") return resposta(*s, "", "");

  if (acao == "vincular") {
    if (id.empty()) return base::falha("informe o ID do computador");
    auto d = banco_.dispositivo(id);
    if (!d) return base::falha(d.error());
    std::string segredo;
    if (*d && (*d)->dono != s->conta) return base::falha("este computador já está em outra conta");
    if (*d) {
      // Linking again keeps the secret the agent already holds.
      segredo = (*d)->segredo;
    } else {
      // Knowing an ID proves nothing: only the computer that runs its agent may put it in an account.
      if (auto r = noMesmoComputador(*s, id); !r) return base::falha(r.error());
      segredo = aleatorioHex(32);
    }
    DispositivoGuardado novo{id, nome.empty() && *d ? (*d)->nome : nome, segredo, s->conta,
                             online_(id) ? agoraUnix() : (*d ? (*d)->visto : 0)};
    if (auto r = banco_.vincular(novo); !r) return base::falha(r.error());
    base::registrar("computador " + id + " vinculado a uma conta");
    return resposta(*s, "", segredo);
  }

  if (acao == "desvincular") {
    auto d = banco_.dispositivo(id);
    if (!d) return base::falha(d.error());
    if (!*d || (*d)->dono != s->conta) return base::falha("este computador não está na sua conta");
    if (auto r = banco_.desvincular(id); !r) return base::falha(r.error());
    return resposta(*s, "", "");
  }
  return base::falha("ação desconhecida");
}

base::Vazio ServicoContas::noMesmoComputador(const Sessao& s, const std::string& id) {
  auto doAgente = maquina_ ? maquina_(id) : std::nullopt;
  if (!doAgente)
    return base::falha("o computador " + id + " precisa estar ligado e conectado ao servidor para entrar na conta");
  if (doAgente->empty())
    return base::falha("o computador " + id + " não informou sua identificação; atualize o programa nele");
  if (s.maquina.empty())
    return base::falha("não foi possível identificar o computador em que você entrou na conta; entre de novo nele");
  if (!seguranca::iguais(base::visao(*doAgente), base::visao(s.maquina)))
    return base::falha("só é possível adicionar à conta o computador em que você entrou nela");
  return {};
}

base::Resultado<std::string> ServicoContas::entrarOuCriar(bool criar, const std::string& email,
                                                          const std::string& login, const std::string& maquina) {
  if (email.empty()) return base::falha("informe o e-mail");
  if (login.size() != 64 || !hexMinusculo(login)) return base::falha("pedido inválido");
  std::int64_t conta = 0;
  if (criar) {
    std::string sal = aleatorioHex(16);
    auto r = banco_.criarConta(email, sal, verificadorDe(sal, login));
    if (!r) return base::falha(r.error());
    conta = *r;
    base::registrar("conta criada");
  } else {
    auto c = banco_.contaPorEmail(email);
    if (!c) return base::falha(c.error());
    // The same comparison runs whether or not the account exists, so timing tells nothing.
    std::string sal = *c ? (*c)->sal : std::string(32, '0');
    std::string esperado = *c ? (*c)->verificador : std::string(64, '0');
    std::string calculado = verificadorDe(sal, login);
    bool confere = seguranca::iguais(base::visao(esperado), base::visao(calculado));
    if (!*c || !confere) return base::falha("e-mail ou senha incorretos");
    conta = (*c)->id;
  }
  std::string token = aleatorioHex(32);
  auto expira = agoraUnix() + static_cast<std::int64_t>(validade_.count());
  if (auto r = banco_.gravarToken(hashToken(token), conta, expira, maquina); !r) return base::falha(r.error());
  return resposta(Sessao{conta, email, maquina}, token, "");
}

base::Resultado<ServicoContas::Sessao> ServicoContas::sessao(const std::string& token) {
  if (token.empty()) return base::falha("sessão expirada");
  auto t = banco_.token(hashToken(token));
  if (!t) return base::falha(t.error());
  if (!*t || (*t)->expira <= agoraUnix()) return base::falha("sessão expirada");
  auto c = banco_.contaPorId((*t)->conta);
  if (!c) return base::falha(c.error());
  if (!*c) return base::falha("sessão expirada");
  return Sessao{(*c)->id, (*c)->email, (*t)->maquina};
}

base::Resultado<std::string> ServicoContas::resposta(const Sessao& s, const std::string& token,
                                                     const std::string& segredo) {
  auto ds = banco_.dispositivosDe(s.conta);
  if (!ds) return base::falha(ds.error());
  base::JsonOrdenado r = base::JsonOrdenado::object();
  if (!token.empty()) r["token"] = token;
  r["email"] = s.email;
  if (!segredo.empty()) r["segredo"] = segredo;
  base::JsonOrdenado lista = base::JsonOrdenado::array();
  for (const auto& d : *ds) {
    bool on = online_(d.id);
    lista.push_back({{"id", d.id}, {"nome", d.nome}, {"online", on}, {"visto", on ? agoraUnix() : d.visto}});
  }
  r["dispositivos"] = std::move(lista);
  if (!site_.empty()) r["site"] = site_;
  return base::escreverJson(r);
}

}  // namespace servidor

#include "servidor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "../comum/compartilhado.hpp"
#include "../comum/tarefa.hpp"
#include "base/endereco.hpp"
#include "base/errno.hpp"
#include "base/hex.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "ola.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"

namespace servidor {
namespace {

using namespace std::chrono_literals;
using protocolo::Escrever;

// Set-up frames are small; a stranger must not make us allocate 16 MiB per connection.
constexpr std::uint32_t maxQuadroInicial = 64 * 1024;
// Agents ping every 20 s; three missed pings end the control connection.
constexpr auto silencioControle = 70s;
// Bytes copied per step of the relay: the most either direction holds, whatever the reader's pace.
constexpr std::size_t blocoRevezamento = 64 * 1024;
// The relayed copy kept for tests stops growing here.
constexpr std::size_t maxCopia = 64 * 1024 * 1024;
// An agent ID whose key has not been seen for this long may be claimed by another key: a computer
// that lost its key file is not locked out of its ID for ever.
constexpr std::int64_t caducidadeReivindicacao = 30LL * 24 * 3600;
// The TLS handshake and the first frame: a few round trips, even on a poor link. A connection
// that has not said what it is by then is dropped, whatever the wait for later steps.
constexpr auto limiteApresentacao = 10s;
// Connections in their handshake take at most this share of all places (1/n): the others stay
// for agents and sessions that have said what they are.
constexpr int fracaoApresentacao = 4;
// A refused address is logged once per this time, with a count of the refusals not logged.
constexpr auto intervaloRecusas = 60s;
// Addresses remembered for that count; past this, those quiet for a minute are forgotten.
constexpr std::size_t maxRecusas = 4096;
// Viewers' hellos from one address: a burst, then a steady rate.
constexpr double rajadaOlas = 10;
constexpr double olasPorSegundo = 2;
constexpr std::size_t maxBaldes = 4096;
// The agent takes or refuses a session as soon as it hears of it; one that says nothing by then is
// not answering.
constexpr auto esperaResposta = 10s;
// A refusal's text reaches the viewer's user; an agent's longer one is cut.
constexpr std::size_t maxRecusa = 200;

rede::Instante daquiA(std::chrono::milliseconds d) { return rede::Relogio::now() + d; }

void erroPara(rede::Fluxo& f, const std::string& texto) { (void)Escrever(f, protocolo::TipoErro, base::visao(texto)); }

// A write that a peer who stops reading cannot hold for longer than `limite`. The deadline is
// cleared afterwards: a TLS read on another thread may write too, and must not meet a stale one.
base::Vazio escreverComPrazo(rede::Fluxo& f, base::Visao dados, std::chrono::milliseconds limite) {
  f.definirPrazoEscrita(daquiA(limite));
  auto r = f.escrever(dados);
  f.definirPrazoEscrita(rede::semPrazo);
  if (!r) return base::falha(r.error());
  return {};
}

base::Vazio quadroComPrazo(rede::Fluxo& f, std::uint8_t tipo, base::Visao dados, std::chrono::milliseconds limite) {
  f.definirPrazoEscrita(daquiA(limite));
  auto r = Escrever(f, tipo, dados);
  f.definirPrazoEscrita(rede::semPrazo);
  return r;
}

// The address part of "host:porta": what the per-source limit counts.
std::string origemDe(const std::string& remoto) {
  auto hp = base::separarHostPorta(remoto);
  return hp ? hp->first : remoto;
}

std::string tokenNovo() {
  auto d = seguranca::Desafio();
  return base::hex(base::Visao(d.data(), 16));
}

std::int64_t agoraUnix() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

Servidor::Servidor(Opcoes o, rede::IdentidadeTLS identidade, Banco& banco)
    : o_(std::move(o)),
      identidade_(std::move(identidade)),
      banco_(banco),
      contas_(
          banco, o_.site, o_.validade, [this](const std::string& id) { return online(id); },
          [this](const std::string& id) { return maquinaDe(id); }),
      encontro_([this](const std::string& t) { return sessaoViva(t); }) {}

Servidor::~Servidor() { parar(); }

base::Vazio Servidor::iniciar() {
  auto o = rede::ouvir(o_.endereco);
  if (!o) return base::falha(o.error());
  ouvinte_ = std::move(*o);
  if (auto r = encontro_.iniciar(ouvinte_->endereco()); !r) return base::falha(r.error());
  if (!o_.copiaRevezamento.empty()) {
    copia_ = base::Descritor(::open(o_.copiaRevezamento.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!copia_.valido()) return base::falha("open " + o_.copiaRevezamento + ": " + base::textoErrno(errno));
  }
  base::registrar("ouvindo em " + ouvinte_->endereco() + " (TCP e UDP)");
  return {};
}

std::uint16_t Servidor::porta() const { return ouvinte_ ? ouvinte_->porta() : 0; }

void Servidor::parar() {
  {
    std::lock_guard t(muConexoes_);
    if (parando_.exchange(true)) return;
  }
  if (ouvinte_) ouvinte_->fechar();
}

void Servidor::recolher() {
  std::vector<std::thread> prontas;
  {
    std::lock_guard t(muConexoes_);
    for (auto n : terminadas_) {
      auto it = threads_.find(n);
      if (it != threads_.end()) {
        prontas.push_back(std::move(it->second));
        threads_.erase(it);
      }
    }
    terminadas_.clear();
  }
  for (auto& t : prontas) t.join();
}

void Servidor::esquecer(std::uint64_t n) {
  auto it = abertas_.find(n);
  if (it == abertas_.end()) return;
  if (it->second.apresentando) --apresentando_;
  auto o = porOrigem_.find(it->second.origem);
  if (o != porOrigem_.end() && --o->second <= 0) porOrigem_.erase(o);
  abertas_.erase(it);
}

bool Servidor::abrirVagaDeApresentacao() {
  const int vagas = std::max(1, o_.maxConexoes / fracaoApresentacao);
  if (apresentando_ < vagas) return true;
  // The oldest first: it has had the most time to say what it is. Counted free now; its thread
  // ends on the closed connection and gives its place back.
  for (auto& [n, a] : abertas_) {
    if (!a.apresentando) continue;
    a.apresentando = false;
    --apresentando_;
    a.tcp->fechar();
    return true;
  }
  return false;
}

void Servidor::recusar(const std::string& origem, const std::string& texto) {
  const auto agora = rede::Relogio::now();
  if (recusas_.size() >= maxRecusas)
    std::erase_if(recusas_, [&](const auto& r) { return agora - r.second.desde >= intervaloRecusas; });
  auto [it, nova] = recusas_.try_emplace(origem);
  if (!nova && agora - it->second.desde < intervaloRecusas) {
    ++it->second.caladas;
    return;
  }
  std::string linha = "conexão recusada: " + texto;
  if (it->second.caladas > 0)
    linha += " (e outras " + std::to_string(it->second.caladas) + " de " + origem + " no último minuto)";
  base::registrar(linha);
  it->second = {agora, 0};
}

void Servidor::rodar() {
  std::uint64_t contador = 0;
  while (!parando_) {
    auto c = ouvinte_->aceitar();
    recolher();
    if (!c) {
      if (parando_ || c.error().e(base::TipoErro::Fechado)) break;
      base::registrar("aceitar: " + c.error().texto);
      std::this_thread::sleep_for(50ms);  // out of descriptors: give the others time to finish
      continue;
    }
    std::shared_ptr<rede::Fluxo> tcp(std::move(*c));
    std::string origem = origemDe(tcp->enderecoRemoto());
    std::lock_guard t(muConexoes_);
    if (parando_) {
      tcp->fechar();
      break;
    }
    // One address cannot take every place: the others keep theirs.
    if (auto it = porOrigem_.find(origem); it != porOrigem_.end() && it->second >= o_.maxPorOrigem) {
      tcp->fechar();
      recusar(origem, std::to_string(it->second) + " abertas de " + origem);
      continue;
    }
    if (abertas_.size() >= static_cast<std::size_t>(o_.maxConexoes) || !abrirVagaDeApresentacao()) {
      tcp->fechar();
      recusar(origem, std::to_string(abertas_.size()) + " abertas");
      continue;
    }
    auto n = ++contador;
    abertas_[n] = Aberta{tcp, origem};
    ++porOrigem_[origem];
    ++apresentando_;
    // A thread that does not start takes the connection down with it, closed.
    auto tarefa = ferramentas::iniciarThread([&] { return std::thread(&Servidor::atender, this, n, tcp); });
    if (!tarefa) {
      esquecer(n);
      tcp->fechar();
      base::registrar("conexão recusada: " + tarefa.error().texto);
      continue;
    }
    threads_[n] = std::move(*tarefa);
  }
  {
    std::lock_guard t(muConexoes_);
    for (auto& [n, a] : abertas_) a.tcp->fechar();
  }
  {
    std::lock_guard t(muSessoes_);
    for (auto& [tk, s] : sessoes_) s->cv.notify_all();
  }
  std::map<std::uint64_t, std::thread> todas;
  {
    std::lock_guard t(muConexoes_);
    todas.swap(threads_);
    terminadas_.clear();
  }
  for (auto& [n, t] : todas) t.join();
  encontro_.parar();
  base::registrar("servidor parado");
}

void Servidor::atender(std::uint64_t n, std::shared_ptr<rede::Fluxo> tcp) {
  tcp->definirPrazo(daquiA(std::min<std::chrono::milliseconds>(o_.espera, limiteApresentacao)));
  auto tls = rede::servidorTLS(ferramentas::compartilhar(tcp), identidade_);
  FluxoPtrC f;
  if (tls) {
    f = FluxoPtrC(std::move(*tls));
    auto m = protocolo::Ler(*f, maxQuadroInicial);
    {
      std::lock_guard t(muConexoes_);
      if (auto it = abertas_.find(n); it != abertas_.end() && it->second.apresentando) {
        it->second.apresentando = false;
        --apresentando_;
      }
    }
    f->definirPrazo(daquiA(o_.espera));
    if (!m) {
      if (m.error().e(base::TipoErro::GrandeDemais)) erroPara(*f, m.error().texto);
    } else {
      switch (m->tipo) {
        case protocolo::TipoOlaAgente:
          controle(f, std::move(m->dados));
          break;
        case protocolo::TipoOlaVisualizador:
          visualizador(f, std::move(m->dados));
          break;
        case protocolo::TipoEntrarSessao:
          perna(f, std::move(m->dados));
          break;
        case protocolo::TipoConta:
          conta(f, std::move(m->dados));
          break;
        default:
          erroPara(*f, "mensagem inesperada " + std::to_string(m->tipo));
          break;
      }
    }
    f->fechar();
  }
  std::lock_guard t(muConexoes_);
  esquecer(n);
  terminadas_.push_back(n);
}

bool Servidor::online(const std::string& id) {
  std::lock_guard t(muAgentes_);
  return agentes_.count(id) != 0;
}

std::optional<std::string> Servidor::maquinaDe(const std::string& id) {
  std::lock_guard t(muAgentes_);
  auto it = agentes_.find(id);
  if (it == agentes_.end()) return std::nullopt;
  return it->second->maquina;
}

void Servidor::respostaDoAgente(const std::string& id, bool aceita, const std::string& resposta) {
  const auto quebra = resposta.find('\n');
  std::shared_ptr<Sessao> s;
  {
    std::lock_guard t(muSessoes_);
    auto it = sessoes_.find(resposta.substr(0, quebra));
    // Only the agent the session was asked of answers for it.
    if (it == sessoes_.end() || it->second->id != id) return;
    s = it->second;
  }
  std::lock_guard t(s->mu);
  s->respondida = true;
  if (!aceita) {
    std::string motivo = quebra == std::string::npos ? std::string() : resposta.substr(quebra + 1, maxRecusa);
    s->recusa = motivo.empty() ? "o computador " + id + " recusou a sessão"
                               : "o computador " + id + " recusou a sessão: " + motivo;
  }
  s->cv.notify_all();
}

bool Servidor::olaPermitido(const std::string& origem) {
  const auto agora = rede::Relogio::now();
  const auto cheio = std::chrono::duration<double>(rajadaOlas / olasPorSegundo);
  // A bucket untouched for this long is full again: forgetting it changes nothing.
  if (olas_.size() >= maxBaldes) std::erase_if(olas_, [&](const auto& b) { return agora - b.second.visto >= cheio; });
  if (olas_.size() >= maxBaldes) olas_.clear();
  auto [b, novo] = olas_.try_emplace(origem, Balde{rajadaOlas, agora});
  if (!novo) {
    const double passados = std::chrono::duration<double>(agora - b->second.visto).count();
    b->second.fichas = std::min(rajadaOlas, b->second.fichas + passados * olasPorSegundo);
    b->second.visto = agora;
  }
  if (b->second.fichas < 1) return false;
  b->second.fichas -= 1;
  return true;
}

bool Servidor::sessaoViva(const std::string& tokenBruto) {
  std::string tk = base::hex(base::visao(tokenBruto));
  std::lock_guard t(muSessoes_);
  return sessoes_.count(tk) != 0;
}

void Servidor::controle(FluxoPtrC f, base::Bytes ola) {
  auto lido = lerOlaAgente(ola);
  if (!lido) return erroPara(*f, "olá do agente inválido");
  const std::string id = lido->id, segredo = lido->segredo, chave = lido->chave;

  auto novo = std::make_shared<Agente>();
  novo->id = id;
  novo->f = f;
  if (!segredo.empty()) {
    auto d = banco_.dispositivo(id);
    if (d && *d) {
      if (!seguranca::iguais(base::visao(segredo), base::visao((*d)->segredo)))
        return erroPara(*f, "segredo do computador não confere");
      novo->verificado = true;
    }
  }
  novo->maquina = lido->maquina;
  // The ID stays with the key that claimed it first. A linked computer's secret proves the link, not
  // the computer: whoever got it from the account must not take the ID from the key that holds it.
  const std::string impressao = chave.empty() ? std::string() : seguranca::Impressao(base::visao(chave));
  const auto agora = agoraUnix();
  auto dono = banco_.reivindicar(id, impressao, agora, agora - caducidadeReivindicacao);
  if (!dono) {
    base::registrar(dono.error().texto);
    return erroPara(*f, "erro interno do servidor");
  }
  if (!dono->empty() && *dono != impressao) {
    base::registrar("agente " + id + " recusado: outra chave, de " + f->enderecoRemoto());
    return erroPara(*f, "este ID pertence a outro computador");
  }
  std::shared_ptr<Agente> antigo;
  {
    std::lock_guard t(muAgentes_);
    auto it = agentes_.find(id);
    if (it != agentes_.end()) {
      // A linked agent that proved its secret is not pushed aside by one that did not.
      if (it->second->verificado && !novo->verificado) return erroPara(*f, "computador já conectado");
      antigo = it->second;
    }
    agentes_[id] = novo;
  }
  if (antigo) antigo->f->fechar();
  {
    std::lock_guard t(novo->muEscrita);
    if (!quadroComPrazo(*f, protocolo::TipoOK, {}, o_.espera)) {
      std::lock_guard t2(muAgentes_);
      if (agentes_[id] == novo) agentes_.erase(id);
      return;
    }
  }
  (void)banco_.marcarVisto(id, agoraUnix());
  base::registrar("agente " + id + " conectado de " + f->enderecoRemoto());
  f->definirPrazoEscrita(rede::semPrazo);
  for (;;) {
    f->definirPrazoLeitura(rede::Relogio::now() + silencioControle);
    auto m = protocolo::Ler(*f, maxQuadroInicial);
    if (!m) break;
    if (m->tipo == protocolo::TipoPing) {
      std::lock_guard t(novo->muEscrita);
      if (!quadroComPrazo(*f, protocolo::TipoPong, {}, o_.espera)) break;
      (void)banco_.marcarVisto(id, agoraUnix());
    } else if (m->tipo == protocolo::TipoOK || m->tipo == protocolo::TipoErro) {
      respostaDoAgente(id, m->tipo == protocolo::TipoOK, base::texto(m->dados));
    }
  }
  {
    std::lock_guard t(muAgentes_);
    auto it = agentes_.find(id);
    if (it != agentes_.end() && it->second == novo) agentes_.erase(it);
  }
  (void)banco_.marcarVisto(id, agoraUnix());
  base::registrar("agente " + id + " desconectado");
}

void Servidor::visualizador(FluxoPtrC f, base::Bytes ola) {
  auto lido = lerOlaVisualizador(ola);
  if (!lido) return erroPara(*f, "ID inválido");
  const std::string id = *lido;
  std::shared_ptr<Agente> agente;
  {
    std::lock_guard t(muAgentes_);
    auto it = agentes_.find(id);
    if (it != agentes_.end()) agente = it->second;
  }
  if (!agente) return erroPara(*f, "o computador " + id + " não está conectado ao servidor");

  auto s = std::make_shared<Sessao>();
  s->token = tokenNovo();
  s->id = id;
  s->visualizador = f;
  {
    std::lock_guard t(muSessoes_);
    if (!olaPermitido(origemDe(f->enderecoRemoto())))
      s.reset();
    else
      sessoes_[s->token] = s;
  }
  if (!s) return erroPara(*f, "pedidos demais deste endereço; tente de novo em instantes");
  struct Limpa {
    Servidor* sv;
    std::shared_ptr<Sessao> s;
    ~Limpa() {
      {
        // However the set-up ended, the agent's leg stops waiting for a decision that will not come.
        std::lock_guard t(s->mu);
        s->acabou = true;
        s->cv.notify_all();
      }
      std::lock_guard t(sv->muSessoes_);
      sv->sessoes_.erase(s->token);
    }
  } limpa{this, s};

  {
    // An agent that stops reading its control connection cannot hold this viewer, nor its pongs.
    std::lock_guard t(agente->muEscrita);
    if (!quadroComPrazo(*agente->f, protocolo::TipoAbrirSessao, base::visao(s->token), o_.espera))
      return erroPara(*f, "o computador " + id + " não respondeu");
  }
  {
    // The agent answers at once; a refusal reaches the viewer now, not when its wait runs out. A
    // leg that comes first is an answer too.
    std::unique_lock t(s->mu);
    auto limite = daquiA(std::min<std::chrono::milliseconds>(o_.espera, esperaResposta));
    while (!s->respondida && !s->perna && !s->acabou && !parando_ && rede::Relogio::now() < limite)
      s->cv.wait_for(t, 100ms);
    if (!s->recusa.empty()) {
      std::string recusa = s->recusa;
      t.unlock();
      base::registrar("sessão com " + id + " recusada pelo computador");
      return erroPara(*f, recusa);
    }
    if (!s->respondida && !s->perna) {
      t.unlock();
      return erroPara(*f, "o computador " + id + " não respondeu");
    }
  }
  if (!Escrever(*f, protocolo::TipoOK, base::visao(o_.tokenVazio ? std::string() : s->token))) return;

  std::uint8_t decisao = 0;
  if (!o_.tokenVazio) {
    f->definirPrazo(daquiA(o_.espera));
    auto m = protocolo::Ler(*f, maxQuadroInicial);
    if (!m) return;
    if (m->tipo != protocolo::TipoCaminho || m->dados.size() != 1 || m->dados[0] > 1)
      return erroPara(*f, "decisão de caminho inválida");
    decisao = m->dados[0];
  }

  FluxoPtrC p;
  {
    std::unique_lock t(s->mu);
    auto limite = rede::Relogio::now() + o_.espera;
    while (!s->perna && !parando_ && rede::Relogio::now() < limite) s->cv.wait_for(t, 100ms);
    p = s->perna;
    if (!p) {
      s->acabou = true;
      s->cv.notify_all();
    }
  }
  if (!p) {
    base::registrar("sessão com " + id + ": o computador não abriu a perna");
    return;
  }
  std::uint8_t d[1] = {decisao};
  bool enviado = bool(quadroComPrazo(*p, protocolo::TipoCaminho, base::Visao(d, 1), o_.espera));
  if (decisao == 1 || !enviado) {
    p->fechar();
    std::lock_guard t(s->mu);
    s->acabou = true;
    s->cv.notify_all();
    if (enviado) base::registrar("sessão com " + id + ": caminho direto");
    return;
  }
  f->definirPrazo(rede::semPrazo);
  p->definirPrazo(rede::semPrazo);
  {
    std::lock_guard t(s->mu);
    s->revezar = true;
    s->cv.notify_all();
  }
  base::registrar("sessão com " + id + ": pelo servidor");
  copiar(*f, *p);
  f->fechar();
  p->fechar();
  base::registrar("sessão com " + id + " terminada");
}

void Servidor::perna(FluxoPtrC f, base::Bytes token) {
  std::shared_ptr<Sessao> s;
  {
    std::lock_guard t(muSessoes_);
    auto it = sessoes_.find(base::texto(token));
    if (it != sessoes_.end()) s = it->second;
  }
  if (!s) return erroPara(*f, "sessão desconhecida");
  std::unique_lock t(s->mu);
  if (s->perna || s->acabou) return erroPara(*f, "sessão já atendida");
  s->perna = f;
  s->cv.notify_all();
  // The viewer's side ends the wait (revezar or acabou) however its set-up goes; this limit only
  // covers a viewer thread that never ran.
  auto limite = rede::Relogio::now() + 3 * o_.espera;
  while (!s->revezar && !s->acabou && !parando_ && rede::Relogio::now() < limite) s->cv.wait_for(t, 100ms);
  bool revezar = s->revezar;
  auto v = s->visualizador;
  t.unlock();
  if (!revezar) return;
  copiar(*f, *v);
  v->fechar();
  f->fechar();
}

void Servidor::copiar(rede::Fluxo& de, rede::Fluxo& para) {
  std::vector<std::uint8_t> buf(blocoRevezamento);
  std::size_t copiados = 0;
  for (;;) {
    auto n = de.ler(buf);
    if (!n || *n == 0) return;
    if (copia_.valido()) {
      std::lock_guard t(muCopia_);
      if (copiados < maxCopia) {
        (void)!::write(copia_.get(), buf.data(), *n);
        copiados += *n;
      }
    }
    // A slow reader holds this direction back instead of making us buffer, but one that reads
    // nothing for a whole wait ends the relay.
    if (!escreverComPrazo(para, base::Visao(buf.data(), *n), o_.espera)) return;
  }
}

void Servidor::conta(FluxoPtrC f, base::Bytes pedido) {
  auto r = contas_.atender(base::texto(pedido));
  if (r)
    (void)Escrever(*f, protocolo::TipoOK, base::visao(*r));
  else
    erroPara(*f, r.error().texto);
}

}  // namespace servidor

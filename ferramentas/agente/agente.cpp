#include "agente.hpp"

#include <deque>
#include <future>

#include "../comum/compartilhado.hpp"
#include "../comum/tarefa.hpp"
#include "base/hex.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "direto/encontrar.hpp"
#include "eventos.hpp"
#include "plataforma/maquina.hpp"
#include "protocolo/entrada.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "tela.hpp"
#include "x11.hpp"

namespace agente {
namespace {

using namespace std::chrono_literals;
using protocolo::Escrever;

constexpr auto limiteDiscagem = 10s;
constexpr auto intervaloPing = 20s;
constexpr auto silencioControle = 70s;  // three missed pongs
constexpr auto esperaAbertura = 60s;    // the viewer's decision, which the server bounds too
// From the decision to the viewer's proof: the inner handshake and one frame each way. A viewer
// that has not proved itself by then gives its place back, so that idle hellos cannot hold every
// place for long.
constexpr auto prazoProva = 10s;
constexpr auto esperaEscrita = 30s;  // a viewer that reads nothing for this long ends its session
// Frames before a viewer has proved itself, and from the server, are small: a stranger must not
// make us allocate 16 MiB a connection.
constexpr std::uint32_t maxQuadroAberto = 64 * 1024;
constexpr auto prazoEncontro = 4s;      // longer than the viewer's 2.5 s, which starts a little later
constexpr auto esperaMaxima = 30s;      // ceiling of the reconnection backoff
constexpr std::size_t maxSessoes = 16;  // viewers served at once
// Threads of sessions pushed out that have not ended yet count too, up to this many in all.
constexpr std::size_t maxTarefas = 2 * maxSessoes;

void registrar(std::uint64_t n, const std::string& m) { base::registrar("sessão " + std::to_string(n) + ": " + m); }

// protocolo::esperar with the small frame limit.
base::Resultado<base::Bytes> esperarPequeno(rede::Fluxo& f, std::uint8_t tipo) {
  auto m = protocolo::Ler(f, maxQuadroAberto);
  if (!m) return base::falha(m.error());
  if (m->tipo == protocolo::TipoErro) return base::falha(base::texto(m->dados));
  if (m->tipo != tipo) return base::falha("resposta inesperada " + std::to_string(m->tipo));
  return std::move(m->dados);
}

}  // namespace

Agente::Agente(Opcoes o, rede::IdentidadeTLS identidade, RegistroEntrada& registro)
    : o_(std::move(o)), identidade_(std::move(identidade)), registro_(registro) {
  if (auto der = rede::derDoCertificado(identidade_.certificadoPem)) impressao_ = seguranca::Impressao(*der);
  // One screen ready before the first viewer, its memory mapped by a frame drawn into it.
  if (o_.x11) return;
  if (auto t = Tela::criar(o_.largura, o_.altura, o_.qualidade)) {
    (void)(*t)->quadro(EstadoTela{});
    telas_.push_back(std::move(*t));
  }
}

base::Resultado<std::unique_ptr<Tela>> Agente::tomarTela() {
  {
    std::lock_guard t(muTelas_);
    if (!telas_.empty()) {
      auto tela = std::move(telas_.back());
      telas_.pop_back();
      return tela;
    }
  }
  return Tela::criar(o_.largura, o_.altura, o_.qualidade);
}

void Agente::devolverTela(std::unique_ptr<Tela> t) {
  std::lock_guard g(muTelas_);
  if (telas_.size() < maxSessoes) telas_.push_back(std::move(t));
}

Agente::~Agente() {
  parar();
  recolher(true);
}

void Agente::parar() {
  std::lock_guard t(mu_);
  parando_ = true;
  if (controle_) controle_->fechar();
  for (auto& [n, s] : sessoes_) {
    std::lock_guard ts(s->mu);
    if (s->canal) s->canal->fechar();
  }
  cv_.notify_all();
}

void Agente::esperar(std::chrono::milliseconds d) {
  std::unique_lock t(mu_);
  cv_.wait_for(t, d, [this] { return parando_; });
}

void Agente::recolher(bool todas) {
  std::vector<std::thread> prontas;
  {
    std::lock_guard t(mu_);
    for (auto it = sessoes_.begin(); it != sessoes_.end();) {
      if (todas || it->second->terminou) {
        prontas.push_back(std::move(it->second->t));
        it = sessoes_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& t : prontas)
    if (t.joinable()) t.join();
}

std::string Agente::servidorAtual(const Configuracao& c) const {
  if (!o_.servidor.empty()) return o_.servidor;
  if (!c.servidor.empty()) return c.servidor;
  return protocolo::ServidorPadrao;
}

rede::ConfigTLSCliente Agente::configServidor(const Configuracao& c, const std::string& servidor) const {
  // The panel records the server's fingerprint when it links this computer; hold the server to it.
  if (!c.impressaoServidor.empty() && c.servidor == servidor)
    return seguranca::ConfigCliente(c.impressaoServidor, nullptr);
  return seguranca::ConfigCliente("", nullptr);
}

void Agente::rodar() {
  std::chrono::milliseconds espera = 1s;
  for (;;) {
    {
      std::lock_guard t(mu_);
      if (parando_) break;
    }
    auto c = lerConfiguracao(o_.caminhoConfig);
    auto inicio = std::chrono::steady_clock::now();
    if (!c) {
      base::registrar(c.error().texto);
    } else {
      // The password's key takes a while; make it before any viewer waits for it.
      (void)chaveDoModo(protocolo::ModoSenhaComputador, *c);
      controlar(*c);
    }
    recolher(false);
    if (std::chrono::steady_clock::now() - inicio > 2 * intervaloPing) espera = 1s;
    {
      std::lock_guard t(mu_);
      if (parando_) break;
    }
    esperar(espera);
    espera = std::min<std::chrono::milliseconds>(espera * 2, esperaMaxima);
  }
  recolher(true);
}

void Agente::controlar(const Configuracao& c) {
  std::string servidor = servidorAtual(c);
  auto f = rede::discarTLS(servidor, configServidor(c, servidor), limiteDiscagem);
  if (!f) {
    base::registrar("servidor " + servidor + ": " + f.error().texto);
    return;
  }
  {
    std::lock_guard t(mu_);
    if (parando_) return;
    controle_ = f->get();
  }
  struct Solta {
    Agente* a;
    ~Solta() {
      std::lock_guard t(a->mu_);
      a->controle_ = nullptr;
    }
  } solta{this};
  rede::FluxoTLS& s = **f;
  s.definirPrazo(rede::Relogio::now() + 30s);
  base::JsonOrdenado ola = {{"id", c.id}};
  if (!c.segredo.empty()) ola["segredo"] = c.segredo;
  if (!o_.chave.empty()) ola["chave"] = o_.chave;
  // The computer we run on, named as viewers name theirs when they sign in: the server puts this ID
  // only in an account signed in here.
  if (auto maquina = seguranca::hashMaquina(plataforma::guidMaquina()); !maquina.empty()) ola["maquina"] = maquina;
  if (auto r = Escrever(s, protocolo::TipoOlaAgente, base::visao(base::escreverJson(ola))); !r) {
    base::registrar("servidor " + servidor + ": " + r.error().texto);
    return;
  }
  if (auto r = esperarPequeno(s, protocolo::TipoOK); !r) {
    base::registrar("servidor " + servidor + " recusou: " + r.error().texto);
    return;
  }
  s.definirPrazo(rede::semPrazo);
  base::registrar("conectado ao servidor " + servidor + " como " + c.id);

  bool fim = false;
  std::mutex muEscrita;  // pings and answers to the server's session openings
  auto escrever = [&](std::uint8_t tipo, const std::string& dados) {
    std::lock_guard t(muEscrita);
    return bool(Escrever(s, tipo, base::visao(dados)));
  };
  auto pingar = [&] {
    std::unique_lock t(mu_);
    for (;;) {
      if (cv_.wait_for(t, intervaloPing, [&] { return fim || parando_; })) return;
      t.unlock();
      bool ok = escrever(protocolo::TipoPing, "");
      t.lock();
      if (!ok) return;
    }
  };
  auto ping = ferramentas::iniciarThread([&] { return std::thread(pingar); });
  if (!ping) {
    base::registrar("servidor " + servidor + ": " + ping.error().texto);
    return;
  }
  for (;;) {
    s.definirPrazoLeitura(rede::Relogio::now() + silencioControle);
    auto m = protocolo::Ler(s, maxQuadroAberto);
    if (!m) {
      base::registrar("conexão com o servidor caiu: " + m.error().texto);
      break;
    }
    if (m->tipo != protocolo::TipoAbrirSessao) continue;
    // The server waits for this answer before it answers the viewer.
    const std::string token = base::texto(m->dados);
    auto aberta = abrirSessao(token);
    if (!(aberta ? escrever(protocolo::TipoOK, token)
                 : escrever(protocolo::TipoErro, token + "\n" + aberta.error().texto)))
      break;
  }
  {
    std::lock_guard t(mu_);
    fim = true;
    cv_.notify_all();
  }
  s.fechar();
  ping->join();
}

base::Vazio Agente::abrirSessao(const std::string& token) {
  recolher(false);
  std::lock_guard t(mu_);
  if (parando_) return base::falha("o agente está parando");
  // Viewers that have not proved anything do not keep out those that will: when every place is
  // taken, the oldest of them gives its place to the newcomer.
  std::size_t ocupadas = 0;
  std::shared_ptr<Sessao> maisAntiga;
  for (auto& [n, s] : sessoes_) {
    if (s->terminou || s->afastada) continue;
    ++ocupadas;
    if (!s->provada && !maisAntiga) maisAntiga = s;
  }
  if (ocupadas >= maxSessoes && !maisAntiga) {
    base::registrar("sessão recusada: " + std::to_string(ocupadas) + " abertas");
    return base::falha(std::to_string(ocupadas) + " sessões abertas, o máximo");
  }
  if (sessoes_.size() >= maxTarefas) {
    base::registrar("sessão recusada: " + std::to_string(sessoes_.size()) + " ainda terminando");
    return base::falha("sessões demais terminando; tente de novo em instantes");
  }
  if (ocupadas >= maxSessoes) {
    maisAntiga->afastada = true;
    std::lock_guard ts(maisAntiga->mu);
    if (maisAntiga->canal) maisAntiga->canal->fechar();
  }
  auto n = ++contador_;
  auto s = std::make_shared<Sessao>();
  auto tarefa = ferramentas::iniciarThread([&] { return std::thread(&Agente::sessao, this, n, s, token); });
  if (!tarefa) {
    base::registrar("sessão recusada: " + tarefa.error().texto);
    return base::falha(tarefa.error());
  }
  s->t = std::move(*tarefa);
  sessoes_[n] = s;
  return {};
}

void Agente::sessao(std::uint64_t n, std::shared_ptr<Sessao> s, std::string token) {
  struct Marca {
    Agente* a;
    Sessao* s;
    ~Marca() {
      std::lock_guard t(a->mu_);
      s->terminou = true;
    }
  } marca{this, s.get()};

  auto c = lerConfiguracao(o_.caminhoConfig);
  if (!c) return registrar(n, c.error().texto);
  std::string servidor = servidorAtual(*c);

  // The rendezvous runs beside the session leg, so that it is under way when the viewer starts its own.
  auto encontro = ferramentas::iniciarThread([&] {
    return std::async(std::launch::async, [servidor, token] {
      return direto::Encontrar(servidor, token, direto::PapelAgente, prazoEncontro);
    });
  });
  if (!encontro) return registrar(n, "caminho direto: " + encontro.error().texto);

  auto discada = rede::discarTLS(servidor, configServidor(*c, servidor), limiteDiscagem);
  if (!discada) return registrar(n, "servidor " + servidor + ": " + discada.error().texto);
  std::shared_ptr<rede::Fluxo> perna = std::move(*discada);
  {
    std::lock_guard t(s->mu);
    s->canal = perna;
  }
  struct Solta {
    Sessao* s;
    ~Solta() {
      std::lock_guard t(s->mu);
      s->canal = nullptr;
    }
  } solta{s.get()};
  {
    std::lock_guard t(mu_);
    if (parando_) return;
    if (s->afastada) return registrar(n, "afastada por um pedido mais novo");
  }
  perna->definirPrazo(rede::Relogio::now() + esperaAbertura);
  if (auto r = Escrever(*perna, protocolo::TipoEntrarSessao, base::visao(token)); !r)
    return registrar(n, r.error().texto);
  auto d = esperarPequeno(*perna, protocolo::TipoCaminho);
  if (!d) return registrar(n, d.error().texto);
  if (d->size() != 1 || (*d)[0] > 1) return registrar(n, "decisão de caminho inválida");

  std::shared_ptr<rede::Fluxo> canal;
  if ((*d)[0] == 0) {
    canal = std::move(perna);
  } else {
    {
      std::lock_guard t(s->mu);
      s->canal = nullptr;
    }
    perna->fechar();
    perna.reset();
    auto conn = encontro->get();
    if (!conn) return registrar(n, "caminho direto: " + conn.error().texto);
    canal = std::move(*conn);
  }
  servir(n, *s, std::move(canal), *c);
}

base::Resultado<seguranca::Chave32> Agente::chaveDoModo(std::uint8_t modo, const Configuracao& c) {
  if (modo == protocolo::ModoSenhaComputador) {
    std::lock_guard t(muChave_);
    std::string marca = c.id + '\n' + c.senha;
    if (senhaDaChave_ != marca) {
      chaveSenha_ = seguranca::Chave(c.senha, c.id);
      senhaDaChave_ = marca;
    }
    return chaveSenha_;
  }
  if (modo == protocolo::ModoConta) {
    auto b = base::deHex(c.chaveConta);
    if (c.chaveConta.empty() || !b || b->size() != 32) return base::falha("este computador não está em uma conta");
    seguranca::Chave32 k{};
    std::copy(b->begin(), b->end(), k.begin());
    return k;
  }
  return base::falha("modo de senha desconhecido");
}

void Agente::servir(std::uint64_t n, Sessao& s, std::shared_ptr<rede::Fluxo> canal, const Configuracao& c) {
  const std::string caminho = dynamic_cast<rede::FluxoTLS*>(canal.get()) ? "pelo servidor" : "direto";
  struct Solta {
    Sessao* s;
    ~Solta() {
      std::lock_guard t(s->mu);
      s->canal = nullptr;
    }
  } solta{&s};
  {
    std::lock_guard t(s.mu);
    s.canal = canal;
  }
  {
    std::lock_guard t(mu_);
    if (parando_) return;
    if (s.afastada) return registrar(n, "afastada por um pedido mais novo");
  }
  canal->definirPrazo(rede::Relogio::now() + prazoProva);
  // The TLS layer owns a wrapper; the stream itself stays in s.canal for parar() to close,
  // whether or not the handshake fails and drops the wrapper.
  auto tls = rede::servidorTLS(ferramentas::compartilhar(canal), identidade_);
  if (!tls) return registrar(n, "TLS: " + tls.error().texto);
  std::unique_ptr<rede::FluxoTLS> dono = std::move(*tls);
  rede::FluxoTLS& f = *dono;

  auto a = seguranca::Desafio();
  if (auto r = Escrever(f, protocolo::TipoDesafio, base::Visao(a.data(), a.size())); !r)
    return registrar(n, r.error().texto);
  // The synthetic first frame is drawn while the viewer works out its proof, so that it leaves
  // the moment the proof checks out. The X display is not looked at before the viewer is proven.
  std::unique_ptr<Tela> tela;
  std::unique_ptr<Captura> captura;
  if (!o_.x11) {
    auto t = tomarTela();
    if (!t) return registrar(n, t.error().texto);
    tela = std::move(*t);
  }
  struct Devolve {
    Agente* a;
    std::unique_ptr<Tela>& t;
    ~Devolve() {
      if (t) a->devolverTela(std::move(t));
    }
  } devolve{this, tela};
  // The next frame; nothing when the captured screen did not change.
  auto quadro = [&](const EstadoTela& e) -> base::Resultado<std::optional<base::Bytes>> {
    if (captura) return captura->quadro();
    auto q = tela->quadro(e);
    if (!q) return base::falha(q.error());
    return std::optional<base::Bytes>(std::move(*q));
  };
  std::optional<base::Resultado<std::optional<base::Bytes>>> primeiro;
  if (tela) {
    EstadoTela e;
    e.id = c.id;
    e.numero = 1;
    primeiro = quadro(e);
  }
  auto senha = esperarPequeno(f, protocolo::TipoSenha);
  if (!senha) return registrar(n, senha.error().texto);
  if (senha->size() != 65) {
    (void)Escrever(f, protocolo::TipoErro, base::visao("mensagem de senha inválida"));
    return registrar(n, "mensagem de senha inválida");
  }
  base::Visao v(senha->data(), 32), prova(senha->data() + 32, 32);
  std::uint8_t modo = (*senha)[64];
  auto chave = chaveDoModo(modo, c);
  if (!chave) {
    (void)Escrever(f, protocolo::TipoErro, base::visao(chave.error().texto));
    return registrar(n, chave.error().texto);
  }
  auto esperada = seguranca::Prova(*chave, "visualizador", impressao_, base::Visao(a.data(), a.size()), v);
  if (!seguranca::iguais(prova, base::Visao(esperada.data(), esperada.size()))) {
    (void)Escrever(f, protocolo::TipoErro, base::visao("senha incorreta"));
    return registrar(n, "senha incorreta");
  }
  {
    // From here it keeps its place; pushed out just before, it ends as it would have.
    std::lock_guard t(mu_);
    if (s.afastada) return registrar(n, "afastada por um pedido mais novo");
    s.provada = true;
  }
  auto nossa = seguranca::Prova(*chave, "agente", impressao_, base::Visao(a.data(), a.size()), v);
  if (auto r = Escrever(f, protocolo::TipoOK, base::Visao(nossa.data(), nossa.size())); !r)
    return registrar(n, r.error().texto);
  f.definirPrazo(rede::semPrazo);
  registrar(n, "aberta " + caminho);
  // Only now, with the viewer proven, is the display read and may its input reach it.
  std::unique_ptr<Injetor> injetor;
  if (o_.x11) {
    auto cap = abrirCaptura(o_.display, o_.qualidade);
    if (!cap) return registrar(n, cap.error().texto);
    captura = std::move(*cap);
    if (auto i = abrirInjetor(o_.display))
      injetor = std::move(*i);
    else
      registrar(n, "só a tela, sem entrada: " + i.error().texto);
  }

  std::mutex muEstado;
  std::condition_variable cvEstado;
  EstadoTela estado;
  estado.id = c.id;
  Indicadores indicadores;
  bool fim = false;
  const std::string sessaoTexto = std::to_string(n);
  const int largura = o_.largura, altura = o_.altura;

  auto lerEntrada = [&] {
    for (;;) {
      auto m = protocolo::Ler(f);
      if (!m) break;
      auto ev = lerEvento(m->tipo, m->dados);
      if (!ev) continue;  // not ours to act on; the stream stays in step, so reading goes on
      registrarEvento(registro_, sessaoTexto, *ev);
      if (injetor) injetor->aplicar(*ev);
      std::lock_guard t(muEstado);
      aplicarEvento(*ev, largura, altura, indicadores);
      estado.cursorX = indicadores.cursorX;
      estado.cursorY = indicadores.cursorY;
      estado.teclas = indicadores.textoTeclas;
    }
    std::lock_guard t(muEstado);
    fim = true;
    cvEstado.notify_all();
  };
  auto entrada = ferramentas::iniciarThread([&] { return std::thread(lerEntrada); });
  if (!entrada) return registrar(n, entrada.error().texto);

  const auto intervalo = std::chrono::nanoseconds(1'000'000'000LL / std::max(1, o_.qps));
  auto proximo = std::chrono::steady_clock::now();
  std::uint64_t numero = 0, enviados = 0;
  for (;;) {
    EstadoTela e;
    {
      std::lock_guard t(muEstado);
      if (fim) break;
      e = estado;
    }
    e.numero = ++numero;
    auto q = numero == 1 && primeiro ? std::move(*primeiro) : quadro(e);
    if (!q) {
      registrar(n, q.error().texto);
      break;
    }
    if (*q) {
      // A viewer that stops reading would hold this write, and the session's place, for ever.
      f.definirPrazoEscrita(rede::Relogio::now() + esperaEscrita);
      bool escrito = bool(Escrever(f, protocolo::TipoQuadro, **q));
      f.definirPrazoEscrita(rede::semPrazo);
      if (!escrito) break;
      ++enviados;
    }
    proximo += intervalo;
    auto agora = std::chrono::steady_clock::now();
    if (proximo < agora) proximo = agora;  // a slow path lowers the rate instead of queueing frames
    std::unique_lock t(muEstado);
    cvEstado.wait_until(t, proximo, [&] { return fim; });
  }
  f.fechar();
  entrada->join();
  registrar(n, "terminada depois de " + std::to_string(enviados) + " quadros");
}

}  // namespace agente

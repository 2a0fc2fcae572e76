#pragma once
// The panel: the program's main window when no session is asked for. One fixed-size window, a dark
// sidebar with this computer's ID, password and access state, and a content area showing one of
// three screens (sign-in, the account's computers, settings). This record holds all its state and
// runs on one thread, the window's; slow work runs in background tasks that hand their result back
// as UI steps (noFundo).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/erro.hpp"
#include "base/segredo.hpp"
#include "conta/conta.hpp"
#include "plataforma/janela_painel.hpp"
#include "plataforma/sistema.hpp"
#include "visualizador/login.hpp"
#include "visualizador/painel/agente_local.hpp"

namespace visualizador {

using plataforma::Controle;

// Layout, in units of 1/96 inch; n() and e() turn them into pixels.
inline constexpr int larguraPainel = 820;  // client area
inline constexpr int alturaPainel = 540;
inline constexpr int lateral = 260;  // sidebar width
inline constexpr int cx = 292;       // content column: left edge and width
inline constexpr int cl = 496;
inline constexpr int alturaLinha = 64;  // one computer of the list

enum tela : int { telaLogin = 0, telaConta = 1, telaConfig = 2 };

enum estiloBotao : int {
  botaoPrimario = 0,     // filled blue, white caption
  botaoSecundario = 1,   // white card with grey border, blue caption
  botaoDestaque = 2,     // filled cyan, dark caption
  botaoLink = 3,         // caption only, on the light content area
  botaoLinkLateral = 4,  // caption only, on the dark sidebar
};

// Command identifiers: each button's, and idOK for the Enter key.
inline constexpr int idOK = 1;
inline constexpr int idEntrar = 2;
inline constexpr int idCriar = 3;
inline constexpr int idConectarID = 4;
inline constexpr int idSairConta = 5;
inline constexpr int idAdicionar = 6;
inline constexpr int idConfig = 7;
inline constexpr int idSalvarCfg = 8;
inline constexpr int idVoltarCfg = 9;
inline constexpr int idLigar = 10;
inline constexpr int idMostrarSenha = 11;
inline constexpr int idAjuda = 12;

// The panel's timers: the account list's refresh and the local agent's check.
inline constexpr int temporizadorLista = 1;
inline constexpr int intervaloLista = 15000;  // ms
inline constexpr int temporizadorLocal = 2;
inline constexpr int intervaloLocal = 3000;  // ms

// The service's web site when the account service names none.
inline constexpr const char* sitePadrao = "https://www.tavelquimora.com.br";

// Longest text read from a field, in UTF-16 units.
inline constexpr std::size_t maximoTextoCampo = 1023;

// A text field and the frame the panel paints around it (units; the frame is 38 high).
struct campo {
  Controle hwnd = 0;
  int x = 0, y = 0, w = 0;
};

struct botao {
  Controle hwnd = 0;
  int id = 0;
  estiloBotao estilo = botaoPrimario;
  std::uint32_t fundo = 0;  // the surface under the button, 0xRRGGBB
  std::string texto;
  bool direita = false;  // a link's caption is right-aligned
};

struct fontes {
  const plataforma::Fonte* normal = nullptr;   // 15, text of the fields
  const plataforma::Fonte* pequena = nullptr;  // 13
  const plataforma::Fonte* secao = nullptr;    // 11 bold
  const plataforma::Fonte* botao = nullptr;    // 14 semibold
  const plataforma::Fonte* nome = nullptr;     // 15 semibold
  const plataforma::Fonte* titulo = nullptr;   // 22 semibold
  const plataforma::Fonte* marca = nullptr;    // 18 semibold
  const plataforma::Fonte* id = nullptr;       // 26 semibold
  const plataforma::Fonte* senha = nullptr;    // 18
};

// What the panel needs from outside that tests replace.
struct DependenciasPainel {
  std::function<std::optional<loginSalvo>()> carregarLogin;
  std::function<agenteLocal()> lerAgenteLocal;
  // What keeps the settings files from being trusted, and how to put it right; empty when nothing.
  std::function<std::string()> problemaConfiguracao;
  // One account request; aprender says whether a first fingerprint may be learnt.
  std::function<base::Resultado<conta::Resposta>(const std::string& servidor, const conta::Pedido&, bool aprender)>
      pedir;
  // Seals and keeps the signed-in account's token and key; forgets them.
  std::function<base::Vazio(const std::string& servidor, const std::string& email, const std::string& token,
                            base::Visao chaveConta)>
      salvarLogin;
  std::function<void()> apagarLogin;
  // Opens the account key kept with a saved login.
  std::function<base::Resultado<seguranca::Chave32>(const loginSalvo&)> chave;
  // The server the panel talks to, and the user's choice of it (empty: the default).
  std::function<std::string()> servidorAtual;
  std::function<base::Vazio(const std::string&)> definirServidor;
  // This computer's identifier, sent with the account requests.
  std::function<std::string()> maquinaID;
  std::function<base::Resultado<std::string>()> caminhoExecutavel;
  // Starts a program, not waited for; ambiente is laid over this process's environment.
  std::function<base::Resultado<plataforma::Programa>(const std::vector<std::string>& argumentos,
                                                      const std::vector<std::string>& ambiente)>
      iniciarPrograma;
  // Runs a program to its end, its output and error output together.
  std::function<base::Resultado<plataforma::SaidaPrograma>(const std::vector<std::string>& argumentos)>
      executarPrograma;
  // Hands an address to the browser.
  std::function<void(const std::string&)> abrirPagina;
  // Seconds since the Unix epoch.
  std::function<std::int64_t()> agora;
};
// The real ones: the saved login, agente.json, the account service, the settings file, the machine
// GUID, xdg-open.
DependenciasPainel dependenciasReais();

// Where UI steps wait for the window's thread. Background tasks hold a share of it, so one that
// ends after the window has closed finds it still there and its step is dropped.
struct Correio {
  std::mutex mu;  // guards fila and janela; held only to append, to take all, or to post
  std::vector<std::function<void()>> fila;
  plataforma::JanelaPainel* janela = nullptr;  // null once the window is closing
};

class painel {
 public:
  explicit painel(DependenciasPainel d);
  ~painel();
  painel(const painel&) = delete;
  painel& operator=(const painel&) = delete;

  // --- window and controls
  // The events the window reports that act on the record; the paint passes are the window's
  // side's own (janelas/painel/pintura.hpp).
  plataforma::EventosPainel eventos();
  // Start-up after the window exists and fonts are made: login, agent, screen, controls, layout,
  // focus, the first refresh and the timers. The window is shown by the caller.
  void iniciar();
  Controle novoCampo(bool senha);
  Controle novoBotao(int id, const std::string& texto, estiloBotao estilo, std::uint32_t fundo, bool direita = false);
  void montar();
  void posicionar();
  void redesenhar();
  // The window's scale changed: the fonts made for it, then every control placed again and the
  // whole window repainted, as if the panel had started at that scale.
  void mudarEscala(double escala, const fontes& novas);
  void irPara(visualizador::tela t);
  void voltar();
  void enter();
  void comando(int id);
  void temporizador(int id);
  void focoCampo(Controle c, bool ganhou);
  void clique(Controle c);

  // --- background work
  void noFundo(std::function<std::function<void()>()> trabalho);
  // A background task outside noFundo's one-at-a-time rule; it must not touch the panel.
  [[nodiscard]] base::Vazio emSegundoPlano(std::function<void()> f);
  void rodarFila();
  // Unhooks the window from the tasks still running: their UI steps are dropped from now on.
  void desligar();

  void aviso(const std::string& texto);
  void erro(const std::string& texto);
  std::string site() const;
  bool mostrarFaixa() const;
  std::string lerTexto(Controle h) const;
  // The same for a password field: no copy made on the way is left behind unwiped.
  base::Segredo lerSegredo(Controle h) const;
  void definirTexto(Controle h, const std::string& texto);
  void abrirEndereco(const std::string& endereco);

  // --- layout units
  int n(double v) const;
  double e(double v) const { return v * escala; }

  // --- the computer list
  int linhaEm(int y) const;
  bool temBotao(const conta::Dispositivo& d) const;
  struct caixa {
    int bx, by, bw, bh;
  };
  caixa botaoDaLinha(int i, int w) const;
  void limitarRolagem();
  int larguraLista() const;
  int alturaLista() const;
  void mostrarLista(const conta::Resposta& r);
  void menuLinha(int x, int y, const conta::Dispositivo& d);
  void listaMovimento(int x, int y);
  void listaSaida();
  void listaClique(int x, int y);
  void listaDuploClique(int x, int y);
  void listaCliqueDireito(int x, int y);
  bool listaMao(int x, int y) const;
  void roda(int delta);
  int alt() const { return n(alturaLinha); }

  // --- account actions and the local agent
  void entrar(bool criar);
  void atualizar();
  void erroConta(const base::Erro& e);
  void conectar(const conta::Dispositivo& d);
  void conectarPorID();
  void abrirSessao(const std::string& servidor, const std::string& id, const base::Segredo& senhaPC,
                   const std::string& nome);
  void remover(const conta::Dispositivo& d);
  void salvarConfig();
  void sair();
  void verificarLocal();
  void ligarAcesso();
  void adicionarEstePC();

  // --- the record
  plataforma::JanelaPainel* hwnd = nullptr;
  Controle lista = 0;
  double escala = 1;
  fontes f;
  Controle email = 0;
  Controle senha = 0;
  Controle servidorCfg = 0;
  Controle campoID = 0;
  Controle campoSenhaPC = 0;
  std::vector<campo> campos;
  std::map<Controle, botao> botoes;
  std::map<int, Controle> btn;
  Controle foco = 0;
  visualizador::tela tela = telaLogin;
  std::string status;
  bool statusErro = false;
  agenteLocal local;
  bool mostrarSenhaPC = false;
  std::shared_ptr<Correio> correio;  // `mu` and `fila`
  loginSalvo login;
  bool logado = false;
  conta::Resposta resposta;
  std::vector<conta::Dispositivo> dispositivos;
  bool ocupado = false;
  int rolagem = 0;
  int sobre = -1;
  bool rastreando = false;
  // The list window's client size in pixels, as last placed (created at 10 × 10).
  struct tamanho {
    int largura = 10;
    int altura = 10;
  };
  tamanho tamanhoLista;

  DependenciasPainel dep;

 private:
  // Background tasks still running; those left when the panel goes are let go with their share
  // of the mail box (see the destructor).
  struct Tarefas;
  std::unique_ptr<Tarefas> tarefas_;
};

// Background tasks that were still running when their panel went, and are still running; the
// program ends without waiting for them.
int tarefasSoltas();
// Waits until they have all ended; false when some still run after limite.
bool esperarTarefasSoltas(std::chrono::milliseconds limite);

// The text shown for an account request's error.
std::string traduzirErro(const std::string& texto);

// How long ago a computer was last seen, as the list's detail line ends: "" for never (0).
std::string vistoHa(std::int64_t visto, std::int64_t agora);

// The panel's caption and the texts its painting and dispatch use in more than one place.
inline constexpr const char* tituloPainel = "Tavel Quimora - Veltrano";

// Runs the panel until its window is closed; the program's exit status. Fails only when no
// window can be opened.
[[nodiscard]] base::Resultado<int> painelPrincipal();
// The same with chosen dependencies (tests).
[[nodiscard]] base::Resultado<int> painelPrincipal(DependenciasPainel d);

}  // namespace visualizador

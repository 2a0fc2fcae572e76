#pragma once
// The panel window on GTK 3, shared by the files that make it: the window and its loop, the
// controls, the painted buttons, the list area, keys and wheel, and the modal pop-ups.
#include <gtk/gtk.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plataforma/gtk/roda_gtk.hpp"
#include "plataforma/gtk/vivos_gtk.hpp"
#include "plataforma/janela_painel.hpp"

namespace plataforma::painel_gtk {

class JanelaPainelGtk;

// GTK takes UTF-8 only; anything else shows replacement characters, as a drawn text does.
std::string utf8Valido(const std::string& texto);

// What idle callbacks queued from other threads may still reach after the window is gone: they
// hold a share of this. dono is touched on the GTK thread only; aberta is read anywhere.
// The window system's double-click as the panel knows it: the second press close enough in time
// and place to the first is the double-click instead of a click, and the next one starts over.
class DuploClique {
 public:
  // tempo in ms; x, y and distancia in the same unit.
  bool duplo(std::uint32_t tempo, double x, double y, int limiteMs, int distancia);
  void esquecer() { temAnterior_ = false; }

 private:
  bool temAnterior_ = false;
  std::uint32_t tempo_ = 0;
  double x_ = 0, y_ = 0;
};

struct ControleGtk {
  TipoControle tipo;
  GtkWidget* widget = nullptr;  // owned by the window; null once it is gone
  std::string legenda;          // a button's caption: the button paints it, GTK never sees it
};

class JanelaPainelGtk final : public JanelaPainel {
 public:
  explicit JanelaPainelGtk(EventosPainel eventos);
  ~JanelaPainelGtk() override;
  JanelaPainelGtk(const JanelaPainelGtk&) = delete;
  JanelaPainelGtk& operator=(const JanelaPainelGtk&) = delete;

  void criar(const std::string& titulo);

  JanelaNativa* nativa() override;
  double escala() const override;
  void definirTamanho(int largura, int altura) override;
  void mostrarJanela() override;
  void rodar() override;

  Controle criarControle(TipoControle tipo, const std::string& texto, const AparenciaCampo& aparencia) override;
  void colocar(Controle c, int x, int y, int largura, int altura) override;
  void mostrar(Controle c, bool visivel) override;
  bool visivel(Controle c) const override;
  std::string texto(Controle c) const override;
  void definirTexto(Controle c, const std::string& texto) override;
  void definirFonte(Controle c, const Fonte* fonte) override;
  void focar(Controle c) override;
  void invalidar(Controle c) override;

  void iniciarTemporizador(int id, int intervaloMs) override;
  void postar() override;

  bool confirmar(const std::string& texto) override;
  int menu(const std::vector<ItemMenu>& itens, int x, int y) override;

 private:
  // GTK's logical pixels per device pixel, and the conversions.
  int fator() const;
  int logico(int dispositivo) const;
  int dispositivo(double logico) const;
  GtkWidget* widget(Controle c) const;
  Controle controleDe(GtkWidget* w) const;
  void centrar();
  void esquecerWidgets();
  void soltarTela();

  // Each makes its kind of control; criarControle records it.
  GtkWidget* novoCampo(bool senha, const std::string& texto, const AparenciaCampo& aparencia);
  GtkWidget* novoBotao(bool tabulavel);
  GtkWidget* novaLista();
  void aplicarFonte(GtkWidget* campo, const Fonte* fonte);

  void moverFoco(bool paraTras);

  static void aoDestruir(GtkWidget*, gpointer eu);
  static gboolean aoMapear(GtkWidget*, GdkEvent*, gpointer eu);
  static gboolean aoDesenhar(GtkWidget*, cairo_t*, gpointer eu);
  static gboolean aoTeclar(GtkWidget*, GdkEventKey*, gpointer eu);
  static gboolean aoRolar(GtkWidget*, GdkEventScroll*, gpointer eu);
  static void aoMudarEscala(GObject*, GParamSpec*, gpointer eu);
  static void aoAtivarCampo(GtkEntry*, gpointer eu);
  static gboolean aoFocoCampo(GtkWidget*, GdkEventFocus*, gpointer eu);
  static gboolean aoDesenharBotao(GtkWidget*, cairo_t*, gpointer eu);
  static void aoClicar(GtkButton*, gpointer eu);
  static void aoRealizarBotao(GtkWidget*, gpointer eu);
  static gboolean aoDesenharLista(GtkWidget*, cairo_t*, gpointer eu);
  static gboolean aoMoverLista(GtkWidget*, GdkEventMotion*, gpointer eu);
  static gboolean aoCruzarLista(GtkWidget*, GdkEventCrossing*, gpointer eu);
  static gboolean aoBotaoLista(GtkWidget*, GdkEventButton*, gpointer eu);
  void apontarLista(double x, double y);
  void reapontarLista();

  EventosPainel eventos_;
  std::shared_ptr<Vivos> vivos_;
  GtkWidget* janela_ = nullptr;  // null once destroyed
  GtkWidget* fixo_ = nullptr;
  GtkWidget* lista_ = nullptr;  // the list area, where menus open
  std::vector<ControleGtk> controles_;
  std::map<int, guint> temporizadores_;  // id → GLib source
  GMainLoop* laco_ = nullptr;
  GMainLoop* lacoMenu_ = nullptr;  // while a menu is up
  RodaGtk roda_;
  DuploClique duplo_;
  bool maoNaLista_ = false;
  bool centrado_ = false;
  int largura_ = 0, altura_ = 0;  // device pixels
  // The scale last given to the viewer, and the screen's handler that reports a change of DPI.
  mutable double escalaDada_ = 0;
  GdkScreen* tela_ = nullptr;
  gulong aoMudarDpi_ = 0;
};

}  // namespace plataforma::painel_gtk

#pragma once
// A window system that records what the panel asks of it: placements, visibility, texts, focus,
// repaints, timers and posts, with the answers of message boxes and menus chosen by the test.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "plataforma/janela_painel.hpp"
#include "visualizador/janelas/painel/fontes.hpp"

namespace testes {

class JanelaFalsa : public plataforma::JanelaPainel {
 public:
  struct Controle {
    plataforma::TipoControle tipo;
    std::string texto;
    int x = 0, y = 0, w = 10, h = 10;
    bool visivel = false;
    const plataforma::Fonte* fonte = nullptr;  // a field's
  };

  plataforma::JanelaNativa* nativa() override { return nullptr; }
  double escala() const override { return escalaTela; }
  void definirTamanho(int l, int a) override { largura = l, altura = a; }
  void mostrarJanela() override { mostrada = true; }
  void rodar() override {}

  plataforma::Controle criarControle(plataforma::TipoControle tipo, const std::string& texto,
                                     const plataforma::AparenciaCampo& a) override {
    controles.push_back({tipo, texto});
    if (ehCampo(static_cast<plataforma::Controle>(controles.size()))) controles.back().fonte = a.fonte;
    return static_cast<plataforma::Controle>(controles.size());
  }
  void colocar(plataforma::Controle c, int x, int y, int w, int h) override {
    at(c).x = x, at(c).y = y, at(c).w = w, at(c).h = h;
  }
  void mostrar(plataforma::Controle c, bool v) override { at(c).visivel = v; }
  bool visivel(plataforma::Controle c) const override { return controles.at(c - 1).visivel; }
  std::string texto(plataforma::Controle c) const override { return controles.at(c - 1).texto; }
  void definirTexto(plataforma::Controle c, const std::string& t) override { at(c).texto = t; }
  void definirFonte(plataforma::Controle c, const plataforma::Fonte* f) override { at(c).fonte = f; }
  // Moves the focus as the window system does: the field that loses it is told, then the one
  // that gains it.
  void focar(plataforma::Controle c) override {
    if (c == focado) return;
    const auto antes = focado;
    focado = c;
    if (antes && ehCampo(antes) && aoFoco) aoFoco(antes, false);
    if (c && ehCampo(c) && aoFoco) aoFoco(c, true);
  }
  void invalidar(plataforma::Controle c) override { invalidados.push_back(c); }
  void iniciarTemporizador(int id, int ms) override { temporizadores[id] = ms; }
  void postar() override {
    std::lock_guard t(mu);
    ++postagens;
    cv.notify_all();
  }
  bool confirmar(const std::string& texto) override {
    perguntas.push_back(texto);
    return resposta;
  }
  int menu(const std::vector<plataforma::ItemMenu>& itens, int x, int y) override {
    menus.push_back({itens, x, y});
    return escolha;
  }

  // Waits until at least n posts have arrived; false after about 10 s.
  bool esperarPostagens(int n) {
    std::unique_lock t(mu);
    return cv.wait_for(t, std::chrono::seconds(10), [&] { return postagens >= n; });
  }

  bool ehCampo(plataforma::Controle c) const {
    auto t = controles.at(c - 1).tipo;
    return t == plataforma::TipoControle::Campo || t == plataforma::TipoControle::CampoSenha;
  }
  // The controls Tab visits, in order: shown ones with a tab stop, in order of creation.
  std::vector<plataforma::Controle> ordemTab() const {
    std::vector<plataforma::Controle> v;
    for (std::size_t i = 0; i < controles.size(); ++i) {
      auto t = controles[i].tipo;
      if (controles[i].visivel && t != plataforma::TipoControle::BotaoSemTab && t != plataforma::TipoControle::Lista)
        v.push_back(static_cast<plataforma::Controle>(i + 1));
    }
    return v;
  }
  Controle& at(plataforma::Controle c) { return controles.at(c - 1); }

  struct Menu {
    std::vector<plataforma::ItemMenu> itens;
    int x, y;
  };

  double escalaTela = 1;
  int largura = 0, altura = 0;
  bool mostrada = false;
  std::vector<Controle> controles;
  plataforma::Controle focado = 0;
  std::function<void(plataforma::Controle, bool)> aoFoco;
  std::vector<plataforma::Controle> invalidados;
  std::map<int, int> temporizadores;
  std::vector<std::string> perguntas;
  bool resposta = false;
  std::vector<Menu> menus;
  int escolha = 0;

  std::mutex mu;
  std::condition_variable cv;
  int postagens = 0;
};

// The panel's fonts at a scale, made once per process: fonts live as long as it does.
inline const visualizador::fontes& fontesEm(double escala) {
  static std::map<double, visualizador::fontes> feitas;
  auto it = feitas.find(escala);
  if (it == feitas.end()) it = feitas.emplace(escala, visualizador::criarFontes(escala)).first;
  return it->second;
}

}  // namespace testes

#pragma once
// The session window as the window system gives it: a resizable top-level window whose client
// area shows one picture stretched over all of it, and whose pointer and key events arrive
// already in the remote computer's terms (Windows virtual keys, 120 wheel units per notch).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/erro.hpp"
#include "plataforma/marca.hpp"

namespace plataforma {

enum class BotaoSessao { Esquerdo, Direito, Meio };

// A key as the remote side knows it: virtual-key code and the extended-key flag.
struct TeclaWindows {
  std::uint16_t vk = 0;
  bool estendida = false;
  bool operator==(const TeclaWindows&) const = default;
};

// Draws the held picture (4-byte pixels blue, green, red, alpha; rows top-down, no gap), whose
// version changes whenever the picture does.
using PintarQuadro = std::function<void(const std::uint8_t* bgra, int largura, int altura, std::uint64_t versao)>;

// Called on the window's thread. Positions are the client area's device pixels (whatever the
// display's scale), possibly outside it while a button is held; largura and altura are the client
// size in device pixels at that moment.
// While the window has the focus it has the whole keyboard, the window manager's shortcuts
// included. As it loses the focus it reports the release of every key and button it reported
// down and not yet up, last pressed first: their real releases will go elsewhere.
struct EventosSessao {
  std::function<void(int x, int y, int largura, int altura)> mover;
  std::function<void(BotaoSessao, bool desce, int x, int y, int largura, int altura)> botao;
  // 120 per notch, positive away from the user; a touchpad's fractions of a notch as smaller
  // deltas, each once it is a whole unit.
  std::function<void(int delta)> roda;
  // Every key-down, auto-repeats included, and every key-up.
  std::function<void(TeclaWindows, bool desce)> tecla;
  // Asked on each paint: calls the painter with the picture under the picture's own lock, or
  // not at all when there is none (the area is then left unpainted).
  std::function<void(const PintarQuadro&)> comQuadro;
  // The client area's size in device pixels, told on the first paint and whenever it changes.
  std::function<void(int largura, int altura)> area;
};

class JanelaSessao {
 public:
  // Opens the window at once (outer size largura × altura device pixels, the system's position). Fails when
  // there is no display to open it on.
  [[nodiscard]] static base::Resultado<std::unique_ptr<JanelaSessao>> abrir(const std::string& titulo, int largura,
                                                                            int altura, EventosSessao eventos);
  virtual ~JanelaSessao() = default;

  virtual JanelaNativa* nativa() = 0;
  // Screen DPI / 96 times the window system's scale factor.
  virtual double escala() const = 0;
  // From any thread. Requests coalesce until the paint runs.
  virtual void pedirRepintura() = 0;
  // From any thread.
  virtual void definirTitulo(const std::string& titulo) = 0;
  // Handles the window's events until its close button is pressed; then the window is gone.
  virtual void rodar() = 0;
};

}  // namespace plataforma

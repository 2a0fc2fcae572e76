#pragma once
// The agent's screen: a synthetic desktop drawn with Cairo and encoded as JPEG.
#include <cairo.h>
#include <turbojpeg.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "base/erro.hpp"

namespace agente {

struct EstadoTela {
  std::uint64_t numero = 0;      // frame counter of this session
  int cursorX = 0, cursorY = 0;  // last pointer position, in pixels
  std::string teclas;            // the last keys received, as text
  std::string id;                // this computer's ID
};

class Tela {
 public:
  [[nodiscard]] static base::Resultado<std::unique_ptr<Tela>> criar(int largura, int altura, int qualidade);
  ~Tela();
  Tela(const Tela&) = delete;
  Tela& operator=(const Tela&) = delete;

  // The whole TipoQuadro payload: width, height (big-endian) and the JPEG.
  [[nodiscard]] base::Resultado<base::Bytes> quadro(const EstadoTela& e);
  int largura() const { return largura_; }
  int altura() const { return altura_; }

 private:
  Tela(int l, int a, int q) : largura_(l), altura_(a), qualidade_(q) {}
  void desenhar(const EstadoTela& e);

  int largura_, altura_, qualidade_;
  cairo_surface_t* fundo_ = nullptr;   // the still part, drawn once
  cairo_surface_t* imagem_ = nullptr;  // the frame being drawn
  tjhandle jpeg_ = nullptr;
  unsigned char* saida_ = nullptr;  // encoder buffer, sized for the worst case once
  unsigned long capacidade_ = 0;
};

}  // namespace agente

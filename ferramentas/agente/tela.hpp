#pragma once
// The agent's screen: a synthetic desktop drawn with the drawing backend and encoded as JPEG.
#include <cstdint>
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "base/erro.hpp"
#include "codificador_jpeg.hpp"
#include "plataforma/desenho.hpp"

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
  Tela(const Tela&) = delete;
  Tela& operator=(const Tela&) = delete;

  // The whole TipoQuadro payload: width, height (big-endian) and the JPEG.
  [[nodiscard]] base::Resultado<base::Bytes> quadro(const EstadoTela& e);
  int largura() const { return largura_; }
  int altura() const { return altura_; }

 private:
  Tela(int l, int a, int q, plataforma::Imagem fundo, plataforma::Imagem imagem);
  void desenhar(const EstadoTela& e);

  int largura_, altura_, qualidade_;
  plataforma::Imagem fundo_;   // the still part, drawn once
  plataforma::Imagem imagem_;  // the frame being drawn
  plataforma::Fonte relogio_, linhas_;
  CodificadorJPEG jpeg_;
};

}  // namespace agente

#pragma once
// The drawing backend: pictures in memory, a context that paints on them, fonts, and the
// destination a window hands over for a paint pass. Nothing here names the graphics library
// beneath (Cairo and Pango on Linux, GDI and GDI+ on Windows); the viewer's drawing kit is built
// on this alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/erro.hpp"

namespace plataforma {

// Largest side of a picture this layer makes: far above any screen, small enough that
// 4 × side × side cannot overflow and a corrupt size cannot ask for gigabytes.
constexpr int ladoMaximoImagem = 16384;

// A picture in memory: largura × altura pixels of 4 bytes in the order blue, green, red,
// alpha, colour premultiplied by alpha, rows top to bottom, stride 4 × largura. It is both
// an off-screen paint buffer and an image that can be drawn scaled.
class Imagem {
 public:
  // A fully transparent picture; fails for a side that is not positive or too large.
  [[nodiscard]] static base::Resultado<Imagem> criar(int largura, int altura);

  Imagem(Imagem&&) noexcept;
  Imagem& operator=(Imagem&&) noexcept;
  Imagem(const Imagem&) = delete;
  Imagem& operator=(const Imagem&) = delete;
  ~Imagem();

  int largura() const;
  int altura() const;
  std::size_t passo() const { return 4 * static_cast<std::size_t>(largura()); }
  // Write access is for filling a picture in place; when it has been drawn somewhere since
  // pixels() was called, call marcarAlterada after writing, so that copies of it kept for
  // drawing are dropped.
  std::uint8_t* pixels();
  const std::uint8_t* pixels() const;
  void marcarAlterada();
  // The pixel as 0xAARRGGBB, premultiplied; 0 outside the picture.
  std::uint32_t pixel(int x, int y) const;

  struct Nativa;
  Nativa& nativa() const { return *n_; }

 private:
  explicit Imagem(std::unique_ptr<Nativa> n);
  std::unique_ptr<Nativa> n_;
};

// A font: a family list with "Segoe UI" first and the system's sans-serif behind it,
// a character height (the em, not the line) in pixels and a weight of 100 to 900.
class Fonte {
 public:
  Fonte(int px, int peso);
  Fonte(const Fonte&) = delete;
  Fonte& operator=(const Fonte&) = delete;
  ~Fonte();

  int px() const { return px_; }
  int peso() const { return peso_; }

  struct Nativa;
  Nativa& nativa() const { return *n_; }

 private:
  int px_;
  int peso_;
  std::unique_ptr<Nativa> n_;
};

enum class Alinhamento { Esquerda, Centro, Direita };

// How a text sits in its box. The box always clips what is drawn.
struct FormatoTexto {
  Alinhamento alinhamento = Alinhamento::Esquerda;
  bool umaLinha = false;     // one line; line breaks in the text do not break it
  bool meio = false;         // centred vertically; honoured on one line only
  bool quebra = false;       // word wrap within the box's width
  bool reticencias = false;  // what does not fit ends in "…"
};

// Paints on an Imagem. Coordinates are device pixels with (0, 0) the picture's top-left
// corner; a pixel covers the unit square right and below its coordinates. Colours are
// 0xRRGGBB, always opaque.
class Contexto {
 public:
  explicit Contexto(Imagem& alvo);
  Contexto(const Contexto&) = delete;
  Contexto& operator=(const Contexto&) = delete;
  ~Contexto();

  int largura() const;
  int altura() const;

  // Solid rectangle on whole pixels, without anti-aliasing; nothing when w or h ≤ 0.
  void preencher(int x, int y, int w, int h, std::uint32_t cor);
  // Anti-aliased filled rectangle whose corners are quarter circles of raio; raio ≤ 0
  // gives square corners. The caller decides whether the radius fits.
  void retanguloArredondado(double x, double y, double w, double h, double raio, std::uint32_t cor);
  // Anti-aliased filled ellipse inscribed in the rectangle.
  void elipse(double x, double y, double w, double h, std::uint32_t cor);
  // The picture scaled into the rectangle with a smooth filter, blended over what is there.
  void imagem(const Imagem& img, double x, double y, double w, double h);
  // Anti-aliased text (UTF-8) in the box (x, y, w, h). A NUL in the text draws nothing;
  // invalid UTF-8 shows replacement characters. "&" is an ordinary character.
  void texto(const Fonte& fonte, std::string_view s, int x, int y, int w, int h, std::uint32_t cor,
             const FormatoTexto& formato);

  struct Nativa;
  Nativa& nativa() { return *n_; }

 private:
  Imagem& alvo_;
  std::unique_ptr<Nativa> n_;
};

// What a window hands over for one paint pass: its size in device pixels and a way to put a
// finished picture on screen. Made by the window system's paint handler.
class AreaPintura {
 public:
  virtual ~AreaPintura() = default;
  virtual int largura() const = 0;
  virtual int altura() const = 0;
  // Copies the whole picture to the window at (0, 0), once per pass.
  virtual void copiar(const Imagem& imagem) = 0;
};

}  // namespace plataforma

#include "visualizador/sessao/imagem.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE and size_t without including what declares them.
#include <jpeglib.h>

#include "base/errno.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/memoria.hpp"

namespace visualizador {
namespace {

// Progressive pictures are refused before their scans are read; this bounds sequential ones that
// repeat scans, each of which is a pass over the whole picture.
constexpr int maxVarreduras = 500;

// libjpeg's decompressor with our way out of it: on an error, or when the picture is no longer
// wanted, the library jumps back to the step that called it (semErro), its text kept.
struct Decodificador {
  struct Erros {
    jpeg_error_mgr padrao;
    std::jmp_buf volta;
    char texto[JMSG_LENGTH_MAX];
  } erros{};
  jpeg_progress_mgr progresso{};
  jpeg_decompress_struct d{};
  bool criado = false;
  // During one picture: asked whether it is still wanted. libjpeg reports progress before every
  // strip of rows it writes and through every input pass, so a picture being read or decoded is
  // given up within a strip.
  const std::function<bool()>* seguir = nullptr;

  Decodificador() {
    d.err = jpeg_std_error(&erros.padrao);
    erros.padrao.error_exit = [](j_common_ptr c) {
      auto* e = reinterpret_cast<Erros*>(c->err);
      c->err->format_message(c, e->texto);
      std::longjmp(e->volta, 1);
    };
    // Warnings (damaged data the decoder gets past) are not errors, as for TurboJPEG.
    erros.padrao.emit_message = [](j_common_ptr, int) {};
    progresso.progress_monitor = [](j_common_ptr c) {
      auto* dec = reinterpret_cast<Decodificador*>(c->client_data);
      auto* e = reinterpret_cast<Erros*>(c->err);
      if (dec->d.input_scan_number > maxVarreduras)
        std::snprintf(e->texto, sizeof e->texto, "mais de %d varreduras", maxVarreduras);
      else if (dec->seguir && *dec->seguir && !(*dec->seguir)())
        std::snprintf(e->texto, sizeof e->texto, "%s", textoInterrompida);
      else
        return;
      std::longjmp(e->volta, 1);
    };
    // Out of memory already here is an error like any other.
    if (setjmp(erros.volta)) return;
    jpeg_create_decompress(&d);
    d.client_data = this;
    d.progress = &progresso;
    criado = true;
  }
  ~Decodificador() {
    if (criado) jpeg_destroy_decompress(&d);
  }
  Decodificador(const Decodificador&) = delete;
  Decodificador& operator=(const Decodificador&) = delete;

  static constexpr const char* textoInterrompida = "decodificação interrompida";
};

// Runs one step of libjpeg; false when the library gave up (its text in erros.texto), after which
// only jpeg_abort_decompress is called. Nothing with a destructor lives between the setjmp and
// the jump back: `passo` is the caller's.
template <class F>
bool semErro(Decodificador& dec, const F& passo) {
  if (setjmp(dec.erros.volta)) return false;
  passo();
  return true;
}

// What decoding keeps between pictures: decoders, since making one costs more than a small
// frame's decode, and the pixels prepararDecodificacao maps ahead for the first picture. Shared
// under a lock, not kept per thread: MinGW's emulated thread-local storage may free a thread's
// objects before their destructors run, and a decoder destroyed through freed memory crashed the
// session's receive thread as it ended on Windows. Never destroyed: a thread still decoding
// while the process exits goes on using it.
struct Guardados {
  std::mutex mu;
  std::vector<Decodificador*> decodificadores;
  Pixels reserva;
};

Guardados& guardados() {
  static auto* g = new Guardados;
  return *g;
}

// A decoder lent for one picture; given back after it.
class Emprestado {
 public:
  Emprestado() {
    {
      auto& g = guardados();
      std::lock_guard t(g.mu);
      if (!g.decodificadores.empty()) {
        dec_ = g.decodificadores.back();
        g.decodificadores.pop_back();
      }
    }
    if (!dec_) dec_ = new (std::nothrow) Decodificador;
    if (dec_ && !dec_->criado) {
      delete dec_;
      dec_ = nullptr;
    }
  }
  ~Emprestado() {
    if (!dec_) return;
    dec_->seguir = nullptr;
    jpeg_abort_decompress(&dec_->d);
    auto& g = guardados();
    std::lock_guard t(g.mu);
    try {
      g.decodificadores.push_back(dec_);
    } catch (const std::bad_alloc&) {
      delete dec_;
    }
  }
  Emprestado(const Emprestado&) = delete;
  Emprestado& operator=(const Emprestado&) = delete;
  Decodificador* get() const { return dec_; }

 private:
  Decodificador* dec_ = nullptr;
};

constexpr std::size_t paginaGrande = std::size_t(2) << 20;

// The largest screen a frame may show: 8192 pixels a side (256 MiB decoded), room for two 4K
// screens side by side.
constexpr int ladoMaximo = 8192;

// What to divide a w × h picture's sides by for alvo: 8, 4 or 2 (the decoder rounds up), the most
// that keeps both sides at least seven eighths of the target's; 1 for its own size. A picture
// decoded at half size and then enlarged by a few percent keeps more than one shrunk to just over
// half by sampling (a 2560 × 1440 screen in a window 760 pixels high).
int reducao(int w, int h, TamanhoAlvo alvo) {
  if (alvo.largura <= 0 || alvo.altura <= 0) return 1;
  for (int divisor : {8, 4, 2}) {
    const long long rw = (w + divisor - 1) / divisor, rh = (h + divisor - 1) / divisor;
    if (8 * rw >= 7LL * alvo.largura && 8 * rh >= 7LL * alvo.altura) return divisor;
  }
  return 1;
}

std::size_t arredondado(std::size_t bytes) { return (bytes + paginaGrande - 1) & ~(paginaGrande - 1); }

}  // namespace

void* reservarPixels(std::size_t bytes) {
  if (bytes < paginaGrande) return ::operator new(bytes);
  if (bytes > std::numeric_limits<std::size_t>::max() - paginaGrande) throw std::bad_alloc();
  const std::size_t n = arredondado(bytes);
  void* p = ::operator new(n, std::align_val_t(paginaGrande));
  plataforma::pedirPaginasGrandes(p, n);
  return p;
}

void liberarPixels(void* p, std::size_t bytes) noexcept {
  if (bytes < paginaGrande)
    ::operator delete(p);
  else
    ::operator delete(p, std::align_val_t(paginaGrande));
}

void prepararDecodificacao() {
  { Emprestado d; }
  Pixels b;
  try {
    b.resize(std::size_t(1920) * 1080 * 4);
  } catch (const std::bad_alloc&) {
    return;
  }
  // One write per page maps it; volatile, so that the writes stay.
  volatile std::uint8_t* v = b.data();
  for (std::size_t i = 0; i < b.size(); i += 4096) v[i] = 0;
  auto& g = guardados();
  std::lock_guard t(g.mu);
  g.reserva = std::move(b);
}

base::Resultado<ImagemBGRA> decodificarJPEG(base::Visao jpeg, Pixels reuso, TamanhoAlvo alvo,
                                            const std::function<bool()>& seguir) {
  const Emprestado emprestado;
  Decodificador* dec = emprestado.get();
  if (!dec) return base::falha("jpeg: sem memória para o decodificador");
  dec->seguir = &seguir;
  if (jpeg.size() > std::numeric_limits<unsigned long>::max() || jpeg.empty()) return base::falha("jpeg: imagem vazia");
  auto& d = dec->d;
  auto falhou = [&] { return base::falha("jpeg: " + std::string(dec->erros.texto)); };
  if (!semErro(*dec, [&] {
        jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&d, TRUE);
      }))
    return falhou();
  const int w = static_cast<int>(std::min<JDIMENSION>(d.image_width, ladoMaximo + 1));
  const int h = static_cast<int>(std::min<JDIMENSION>(d.image_height, ladoMaximo + 1));
  // The size comes from the sender: a few hundred bytes can announce tens of gigabytes of pixels.
  if (w <= 0 || h <= 0 || w > ladoMaximo || h > ladoMaximo)
    return base::falha("jpeg: imagem grande demais (" + std::to_string(d.image_width) + "x" +
                       std::to_string(d.image_height) + ")");
  // A progressive picture may be cut into thousands of scans, each a pass over the whole picture:
  // a few megabytes then cost a minute of decoding. No screen encoder sends one, so none is
  // decoded. Asked of the decoder's own reading of the header, which is what decides how the
  // picture is decoded: a scan of the markers by hand may be led astray by markers it reads
  // differently (a restart marker ahead of the frame header has no length).
  if (d.progressive_mode) return base::falha("jpeg: imagem progressiva não aceita");
  // Straight into the kept order, with the fast integer transform: what TurboJPEG's BGRA and
  // fast-DCT flags choose; at the decoder's own scaling, whose sizes it rounds up.
  d.out_color_space = JCS_EXT_BGRA;
  d.dct_method = JDCT_IFAST;
  d.scale_num = 1;
  d.scale_denom = static_cast<unsigned>(reducao(w, h, alvo));
  if (!semErro(*dec, [&] { jpeg_calc_output_dimensions(&d); })) return falhou();
  ImagemBGRA img;
  img.largura = static_cast<int>(d.output_width);
  img.altura = static_cast<int>(d.output_height);
  if (reuso.capacity()) {
    img.bgra = std::move(reuso);
  } else {
    auto& g = guardados();
    std::lock_guard t(g.mu);
    img.bgra = std::move(g.reserva);
  }
  const std::size_t linha = static_cast<std::size_t>(img.largura) * 4;
  const std::size_t bytes = linha * static_cast<std::size_t>(img.altura);
  // Growing would copy the old picture over first: nothing of it is wanted.
  if (img.bgra.capacity() < bytes) img.bgra = Pixels();
  try {
    img.bgra.resize(bytes);
  } catch (const std::bad_alloc&) {
    return base::falha("jpeg: sem memória para " + std::to_string(img.largura) + "x" + std::to_string(img.altura));
  }
  if (!semErro(*dec, [&] { jpeg_start_decompress(&d); })) return falhou();
  // A strip at a time, libjpeg asking `seguir` before each: a large picture takes hundreds of
  // milliseconds, and closing the window must not wait for it.
  constexpr int linhasPorFaixa = 16;
  JSAMPROW linhas[linhasPorFaixa];
  while (d.output_scanline < d.output_height) {
    const JDIMENSION primeira = d.output_scanline;
    const JDIMENSION n = std::min<JDIMENSION>(linhasPorFaixa, d.output_height - primeira);
    for (JDIMENSION i = 0; i < n; ++i) linhas[i] = img.bgra.data() + (primeira + i) * linha;
    if (!semErro(*dec, [&] { jpeg_read_scanlines(&d, linhas, n); })) return falhou();
  }
  return img;
}

base::Vazio gravarPNG(const std::string& caminho, const ImagemBGRA& img) {
  // Encoded in memory, then written as a new owner-only file put in place whole: a reader never
  // sees half a picture, and a link planted at the name is replaced, not written through.
  std::string png;
  png_structp estrutura = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = estrutura ? png_create_info_struct(estrutura) : nullptr;
  struct Libera {
    png_structp& p;
    png_infop& i;
    ~Libera() { png_destroy_write_struct(&p, &i); }
  } libera{estrutura, info};
  if (!estrutura || !info) return base::falha("png: sem memória");
  if (setjmp(png_jmpbuf(estrutura))) return base::falha("png: falha ao gravar " + caminho);

  png_set_write_fn(
      estrutura, &png,
      [](png_structp p, png_bytep dados, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(dados), n);
      },
      nullptr);
  // A screen picture is saved to be looked at, not archived: the fastest compression keeps the
  // first frame's report close to when it arrived. Screen content compresses about as well
  // unfiltered (1280x720 desktop: 129 KB against 127 KB with the sub filter) in less time.
  png_set_compression_level(estrutura, 1);
  png_set_filter(estrutura, 0, PNG_FILTER_NONE);
  png_set_IHDR(estrutura, info, static_cast<png_uint_32>(img.largura), static_cast<png_uint_32>(img.altura), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(estrutura, info);
  // The picture is opaque: keep blue, green and red, drop the fourth byte.
  png_set_bgr(estrutura);
  png_set_filler(estrutura, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < img.altura; ++y)
    png_write_row(estrutura, img.bgra.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.largura) * 4);
  png_write_end(estrutura, nullptr);
  return plataforma::escreverPrivado(caminho, png, plataforma::Pasta::existente);
}

}  // namespace visualizador

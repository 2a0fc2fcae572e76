#include "visualizador/sessao/imagem.hpp"

#include <png.h>
#include <turbojpeg.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE and size_t without including what declares them.
#include <jpeglib.h>

#include "base/errno.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/memoria.hpp"

namespace visualizador {
namespace {

// What decoding keeps between pictures: decompressors, since making one costs more than a small
// frame's decode, and the pixels prepararDecodificacao maps ahead for the first picture. Shared
// under a lock, not kept per thread: MinGW's emulated thread-local storage may free a thread's
// objects before their destructors run, and a decompressor destroyed through freed memory crashed
// the session's receive thread as it ended on Windows. Never destroyed: a thread still decoding
// while the process exits goes on using it.
struct Guardados {
  std::mutex mu;
  std::vector<void*> descompressores;
  Pixels reserva;
};

Guardados& guardados() {
  static auto* g = new Guardados;
  return *g;
}

// A decompressor lent for one picture; given back after it.
class Descompressor {
 public:
  Descompressor() {
    {
      auto& g = guardados();
      std::lock_guard t(g.mu);
      if (!g.descompressores.empty()) {
        h_ = g.descompressores.back();
        g.descompressores.pop_back();
      }
    }
    if (!h_) h_ = tjInitDecompress();
  }
  ~Descompressor() {
    if (!h_) return;
    auto& g = guardados();
    std::lock_guard t(g.mu);
    try {
      g.descompressores.push_back(h_);
    } catch (const std::bad_alloc&) {
      tjDestroy(h_);
    }
  }
  Descompressor(const Descompressor&) = delete;
  Descompressor& operator=(const Descompressor&) = delete;
  void* get() const { return h_; }

 private:
  void* h_ = nullptr;
};

constexpr std::size_t paginaGrande = std::size_t(2) << 20;

// The largest screen a frame may show: 8192 pixels a side (256 MiB decoded), room for two 4K
// screens side by side.
constexpr int ladoMaximo = 8192;

// Whether the picture is coded progressively. A progressive picture may be cut into thousands
// of scans, each a pass over the whole picture: a few megabytes then cost a minute of decoding.
// No screen encoder sends one, so none is decoded. Asked of the decoder's own reading of the
// header, which is what decides how the picture is decoded: a scan of the markers by hand may be
// led astray by markers it reads differently (a restart marker ahead of the frame header has no
// length). A picture whose header does not read is left to the decoder, which refuses it.
bool progressivo(base::Visao jpeg) {
  struct Erros {
    jpeg_error_mgr padrao;
    std::jmp_buf volta;
  } erros{};
  jpeg_decompress_struct d{};
  d.err = jpeg_std_error(&erros.padrao);
  erros.padrao.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Erros*>(c->err)->volta, 1); };
  erros.padrao.emit_message = [](j_common_ptr, int) {};
  // Nothing with a destructor lives between here and the jump back.
  if (setjmp(erros.volta)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  const bool sim = jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK && d.progressive_mode;
  jpeg_destroy_decompress(&d);
  return sim;
}

// The size to decode a w × h picture at for alvo: divided by 8, 4 or 2 (rounded up, as the
// decoder rounds), the most that keeps both sides at least seven eighths of the target's. A
// picture decoded at half size and then enlarged by a few percent keeps more than one shrunk to
// just over half by sampling (a 2560 × 1440 screen in a window 760 pixels high).
std::pair<int, int> reducao(int w, int h, TamanhoAlvo alvo) {
  if (alvo.largura <= 0 || alvo.altura <= 0) return {w, h};
  for (int divisor : {8, 4, 2}) {
    const long long rw = (w + divisor - 1) / divisor, rh = (h + divisor - 1) / divisor;
    if (8 * rw >= 7LL * alvo.largura && 8 * rh >= 7LL * alvo.altura)
      return {static_cast<int>(rw), static_cast<int>(rh)};
  }
  return {w, h};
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
  { Descompressor d; }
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

base::Resultado<ImagemBGRA> decodificarJPEG(base::Visao jpeg, Pixels reuso, TamanhoAlvo alvo) {
  const Descompressor d;
  void* tj = d.get();
  if (!tj) return base::falha("jpeg: " + std::string(tjGetErrorStr()));
  if (jpeg.size() > std::numeric_limits<unsigned long>::max() || jpeg.empty()) return base::falha("jpeg: imagem vazia");
  int w = 0, h = 0, sub = 0, cores = 0;
  if (tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &h, &sub, &cores) != 0)
    return base::falha("jpeg: " + std::string(tjGetErrorStr2(tj)));
  // The size comes from the sender: a few hundred bytes can announce tens of gigabytes of pixels.
  if (w <= 0 || h <= 0 || w > ladoMaximo || h > ladoMaximo)
    return base::falha("jpeg: imagem grande demais (" + std::to_string(w) + "x" + std::to_string(h) + ")");
  if (progressivo(jpeg)) return base::falha("jpeg: imagem progressiva não aceita");
  // The decoder picks the scaling that fits the size it is given.
  std::tie(w, h) = reducao(w, h, alvo);
  ImagemBGRA img;
  img.largura = w;
  img.altura = h;
  if (reuso.capacity()) {
    img.bgra = std::move(reuso);
  } else {
    auto& g = guardados();
    std::lock_guard t(g.mu);
    img.bgra = std::move(g.reserva);
  }
  const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  // Growing would copy the old picture over first: nothing of it is wanted.
  if (img.bgra.capacity() < bytes) img.bgra = Pixels();
  try {
    img.bgra.resize(bytes);
  } catch (const std::bad_alloc&) {
    return base::falha("jpeg: sem memória para " + std::to_string(w) + "x" + std::to_string(h));
  }
  if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), img.bgra.data(), w, w * 4, h, TJPF_BGRA,
                    TJFLAG_FASTDCT | TJFLAG_LIMITSCANS) != 0 &&
      tjGetErrorCode(tj) == TJERR_FATAL)
    return base::falha("jpeg: " + std::string(tjGetErrorStr2(tj)));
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

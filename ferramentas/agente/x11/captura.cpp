// The display's picture: the root window read with MIT-SHM (XGetImage where the extension is
// absent or refused, as on a remote display), the pointer drawn in from XFixes, JPEG by TurboJPEG.
// A frame leaves only when something changed: XDamage says so for the windows, XFixes for the
// pointer; without XDamage each capture is compared with the one before.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../x11.hpp"
#include "codificador_jpeg.hpp"
#include "conexao.hpp"

namespace agente {
namespace {

using x11::Conexao;

class CapturaX11 final : public Captura {
 public:
  CapturaX11(Conexao conexao, int qualidade) : d_(std::move(conexao)), qualidade_(qualidade) {
    Display* d = d_.get();
    tela_ = DefaultScreen(d);
    raiz_ = RootWindow(d, tela_);
    int ev = 0, er = 0, maior = 0, menor = 0;
    Bool pixmaps = False;
    shm_ = XShmQueryVersion(d, &maior, &menor, &pixmaps);
    // Each extension's version is asked for before its first request, as their protocols want.
    if (XDamageQueryExtension(d, &eventoDano_, &er) && XDamageQueryVersion(d, &maior, &menor)) {
      dano_ = XDamageCreate(d, raiz_, XDamageReportNonEmpty);
      temDano_ = x11::ultimoErro(d) == 0;
    }
    temCursor_ = XFixesQueryExtension(d, &ev, &er) && XFixesQueryVersion(d, &maior, &menor);
    if (XRRQueryExtension(d, &eventoRandr_, &er)) {
      temRandr_ = true;
      XRRSelectInput(d, raiz_, RRScreenChangeNotifyMask);
    }
  }

  ~CapturaX11() override {
    liberarImagem();
    if (temDano_) XDamageDestroy(d_.get(), dano_);
  }

  base::Vazio iniciar() {
    if (auto r = jpeg_.preparar(1, 1); !r) return r;
    return prepararImagem();
  }

  base::Resultado<std::optional<base::Bytes>> quadro() override {
    Display* d = d_.get();
    bool mudou = primeiro_;
    bool tamanho = false;
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (temDano_ && e.type == eventoDano_ + XDamageNotify) mudou = true;
      if (temRandr_ && e.type == eventoRandr_ + RRScreenChangeNotify) {
        XRRUpdateConfiguration(&e);
        tamanho = true;
      }
    }
    if (tamanho && (DisplayWidth(d, tela_) != largura_ || DisplayHeight(d, tela_) != altura_)) {
      if (auto r = prepararImagem(); !r) return base::falha(r.error());
      mudou = true;
    }
    // Re-armed before the capture: what is drawn meanwhile shows in the next one.
    if (temDano_ && mudou) XDamageSubtract(d, dano_, None, None);
    const bool ponteiro = lerPonteiro();
    if (temDano_ && !mudou && !ponteiro) return std::optional<base::Bytes>();
    if (auto r = capturar(); !r) return base::falha(r.error());
    if (!temDano_) {
      const std::size_t n = std::size_t(imagem_->bytes_per_line) * std::size_t(altura_);
      const auto* p = reinterpret_cast<const std::uint8_t*>(imagem_->data);
      if (anterior_.size() != n || std::memcmp(anterior_.data(), p, n) != 0) {
        anterior_.assign(p, p + n);
        mudou = true;
      }
      if (!mudou && !ponteiro) return std::optional<base::Bytes>();
    }
    primeiro_ = false;
    desenharPonteiro();
    return codificar();
  }

 private:
  void liberarImagem() {
    if (!imagem_) return;
    if (segmento_.shmaddr) {
      XShmDetach(d_.get(), &segmento_);
      XSync(d_.get(), False);
      ::shmdt(segmento_.shmaddr);
      segmento_ = {};
    }
    XDestroyImage(imagem_);
    imagem_ = nullptr;
  }

  // The picture's buffer at the screen's current size: a shared segment where MIT-SHM works.
  base::Vazio prepararImagem() {
    Display* d = d_.get();
    liberarImagem();
    largura_ = DisplayWidth(d, tela_);
    altura_ = DisplayHeight(d, tela_);
    if (largura_ < 1 || altura_ < 1 || largura_ > 65535 || altura_ > 65535)
      return base::falha("tamanho de tela X fora do intervalo");
    if (shm_) {
      imagem_ = XShmCreateImage(d, DefaultVisual(d, tela_), DefaultDepth(d, tela_), ZPixmap, nullptr, &segmento_,
                                largura_, altura_);
      if (imagem_) {
        const std::size_t n = std::size_t(imagem_->bytes_per_line) * std::size_t(altura_);
        segmento_.shmid = ::shmget(IPC_PRIVATE, n, IPC_CREAT | 0600);
        void* p = segmento_.shmid >= 0 ? ::shmat(segmento_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (p != reinterpret_cast<void*>(-1)) {
          segmento_.shmaddr = imagem_->data = static_cast<char*>(p);
          segmento_.readOnly = False;
          XShmAttach(d, &segmento_);
          const bool ok = x11::ultimoErro(d) == 0;
          // Marked for removal at once: it goes when the server and we have both let go, even
          // if we end abruptly.
          ::shmctl(segmento_.shmid, IPC_RMID, nullptr);
          if (ok) return conferirFormato();
          ::shmdt(p);
          segmento_ = {};
        } else if (segmento_.shmid >= 0) {
          ::shmctl(segmento_.shmid, IPC_RMID, nullptr);
        }
        imagem_->data = nullptr;
        XDestroyImage(imagem_);
        imagem_ = nullptr;
      }
      shm_ = false;  // refused (another machine's server, or no segments left): plain reads from now
    }
    return capturar();
  }

  base::Vazio capturar() {
    Display* d = d_.get();
    if (segmento_.shmaddr) {
      if (!XShmGetImage(d, raiz_, imagem_, 0, 0, AllPlanes)) return base::falha("XShmGetImage falhou");
      return {};
    }
    XImage* nova = XGetImage(d, raiz_, 0, 0, unsigned(largura_), unsigned(altura_), AllPlanes, ZPixmap);
    if (!nova) return base::falha("XGetImage falhou");
    if (imagem_) XDestroyImage(imagem_);
    imagem_ = nova;
    return conferirFormato();
  }

  // 32-bit pixels with red, green and blue in bytes of their own, as every true-colour display
  // of 24 or 32 bits gives them.
  base::Vazio conferirFormato() {
    if (imagem_->bits_per_pixel == 32 && imagem_->red_mask == 0xff0000 && imagem_->green_mask == 0xff00 &&
        imagem_->blue_mask == 0xff) {
      formato_ = imagem_->byte_order == LSBFirst ? TJPF_BGRX : TJPF_XRGB;
      return {};
    }
    return base::falha("formato de pixel da tela X não suportado (" + std::to_string(imagem_->bits_per_pixel) +
                       " bits); use uma tela de 24 bits");
  }

  // The pointer's image and place; whether either changed since the last frame.
  bool lerPonteiro() {
    if (!temCursor_) return false;
    XFixesCursorImage* c = XFixesGetCursorImage(d_.get());
    if (!c) return false;
    const bool mudou =
        !cursor_.empty() ? (c->cursor_serial != serialCursor_ || c->x != cursorX_ || c->y != cursorY_) : true;
    if (c->cursor_serial != serialCursor_ || cursor_.empty()) {
      cursor_.assign(std::size_t(c->width) * c->height, 0);
      for (std::size_t i = 0; i < cursor_.size(); ++i) cursor_[i] = static_cast<std::uint32_t>(c->pixels[i]);
      cursorL_ = c->width, cursorA_ = c->height, quenteX_ = c->xhot, quenteY_ = c->yhot;
      serialCursor_ = c->cursor_serial;
    }
    cursorX_ = c->x, cursorY_ = c->y;
    XFree(c);
    return mudou;
  }

  // Premultiplied ARGB over the picture.
  void desenharPonteiro() {
    if (cursor_.empty()) return;
    const int x0 = cursorX_ - quenteX_, y0 = cursorY_ - quenteY_;
    const bool bgrx = formato_ == TJPF_BGRX;
    for (int y = 0; y < cursorA_; ++y) {
      const int yy = y0 + y;
      if (yy < 0 || yy >= altura_) continue;
      auto* linha = reinterpret_cast<std::uint8_t*>(imagem_->data) + std::size_t(yy) * imagem_->bytes_per_line;
      for (int x = 0; x < cursorL_; ++x) {
        const int xx = x0 + x;
        if (xx < 0 || xx >= largura_) continue;
        const std::uint32_t p = cursor_[std::size_t(y) * cursorL_ + x];
        const unsigned a = p >> 24;
        if (a == 0) continue;
        std::uint8_t* q = linha + 4 * std::size_t(xx);
        const unsigned cor[3] = {p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff};  // blue, green, red
        for (int i = 0; i < 3; ++i) {
          std::uint8_t& alvo = q[bgrx ? i : 3 - i];
          alvo = static_cast<std::uint8_t>(std::min(255u, cor[i] + alvo * (255 - a) / 255));
        }
      }
    }
  }

  base::Resultado<std::optional<base::Bytes>> codificar() {
    auto p = jpeg_.quadro(reinterpret_cast<const unsigned char*>(imagem_->data), largura_, imagem_->bytes_per_line,
                          altura_, formato_, qualidade_);
    if (!p) return base::falha(p.error());
    return std::optional<base::Bytes>(std::move(*p));
  }

  Conexao d_;
  int qualidade_;
  int tela_ = 0;
  Window raiz_ = 0;
  int largura_ = 0, altura_ = 0;
  bool shm_ = false;
  XShmSegmentInfo segmento_{};
  XImage* imagem_ = nullptr;
  int formato_ = TJPF_BGRX;
  bool temDano_ = false, temCursor_ = false, temRandr_ = false;
  int eventoDano_ = 0, eventoRandr_ = 0;
  Damage dano_ = 0;
  bool primeiro_ = true;
  std::vector<std::uint8_t> anterior_;  // the last capture, where XDamage is absent
  std::vector<std::uint32_t> cursor_;
  int cursorL_ = 0, cursorA_ = 0, quenteX_ = 0, quenteY_ = 0, cursorX_ = 0, cursorY_ = 0;
  unsigned long serialCursor_ = 0;
  CodificadorJPEG jpeg_;
};

}  // namespace

base::Resultado<std::unique_ptr<Captura>> abrirCaptura(const std::string& display, int qualidade) {
  auto d = x11::conectar(display);
  if (!d) return base::falha(d.error());
  auto c = std::make_unique<CapturaX11>(std::move(*d), qualidade);
  if (auto r = c->iniciar(); !r) return base::falha(r.error());
  return std::unique_ptr<Captura>(std::move(c));
}

}  // namespace agente

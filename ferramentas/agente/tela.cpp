#include "tela.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#if defined(__SANITIZE_THREAD__)
// Cairo recycles contexts and patterns through lock-free pools built on its own atomic operations,
// and Fontconfig, which Pango starts on a thread of its own, guards its configuration with its own
// atomics too: the thread sanitizer cannot see either inside the uninstrumented libraries. Each
// session draws on its own context and pictures, so the reports inside them are about those alone.
extern "C" const char* __tsan_default_suppressions() { return "race:libcairo.so\nrace:libfontconfig.so\n"; }
#endif

namespace agente {
namespace {

constexpr std::uint32_t branco = 0xffffff, preto = 0x000000;

std::uint32_t rgb(double r, double g, double b) {
  auto c = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

int px(double v) { return static_cast<int>(std::lround(v)); }

// The body text's size: the clock is 1.6 times it, the lines below 0.6 times.
double corpoDe(int altura) { return std::max(10.0, altura / 14.0); }

// The desktop: a vertical gradient, a few windows and a task bar.
void desenharFundo(plataforma::Imagem& fundo) {
  const int largura = fundo.largura(), altura = fundo.altura();
  plataforma::Contexto cr(fundo);
  for (int y = 0; y < altura; ++y) {
    const double t = altura > 1 ? double(y) / (altura - 1) : 0;
    cr.preencher(0, y, largura, 1, rgb(0.05 + (0.02 - 0.05) * t, 0.27 + (0.10 - 0.27) * t, 0.55 + (0.25 - 0.55) * t));
  }
  const double janelas[][4] = {{0.06, 0.10, 0.40, 0.45}, {0.52, 0.18, 0.40, 0.50}, {0.20, 0.60, 0.30, 0.25}};
  const double cores[][3] = {{0.93, 0.93, 0.95}, {0.98, 0.96, 0.88}, {0.88, 0.95, 0.90}};
  for (int i = 0; i < 3; ++i) {
    double x = janelas[i][0] * largura, y = janelas[i][1] * altura, w = janelas[i][2] * largura,
           h = janelas[i][3] * altura;
    cr.preencher(px(x), px(y), px(w), px(h), rgb(cores[i][0], cores[i][1], cores[i][2]));
    cr.preencher(px(x), px(y), px(w), px(std::max(8.0, altura * 0.03)), rgb(0.15, 0.35, 0.65));
    for (double ly = y + altura * 0.06; ly < y + h - 6; ly += std::max(6.0, altura * 0.025))
      cr.preencher(px(x + w * 0.05), px(ly), px(w * (0.5 + 0.4 * std::fmod(ly * 0.37, 1.0))), 2, rgb(0.6, 0.6, 0.65));
  }
  const double barra = std::max(12.0, altura * 0.04);
  cr.preencher(0, px(altura - barra), largura, px(barra), rgb(0.1, 0.1, 0.12));
}

// The pointer: an arrow with its tip at (x, y), white with a black edge, drawn pixel by pixel into
// the picture (the backend fills no free-form shapes).
void desenharSeta(plataforma::Imagem& img, int x, int y) {
  const double s = std::max(8.0, img.altura() / 40.0);
  const double p[4][2] = {{0, 0}, {0, s * 1.6}, {s * 0.45, s * 1.2}, {s * 1.1, s * 1.1}};
  constexpr double borda = 1.5;
  auto distancia = [](double px, double py, const double* a, const double* b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double t = std::clamp(((px - a[0]) * dx + (py - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - a[0] - t * dx, py - a[1] - t * dy);
  };
  std::uint8_t* pixels = img.pixels();
  const int alto = static_cast<int>(std::ceil(s * 1.6 + borda)), largo = static_cast<int>(std::ceil(s * 1.1 + borda));
  for (int dy = -2; dy <= alto; ++dy) {
    const int yy = y + dy;
    if (yy < 0 || yy >= img.altura()) continue;
    for (int dx = -2; dx <= largo; ++dx) {
      const int xx = x + dx;
      if (xx < 0 || xx >= img.largura()) continue;
      const double cx = dx + 0.5, cy = dy + 0.5;  // the pixel's centre, from the tip
      bool dentro = false;
      double perto = 1e9;
      for (int i = 0, j = 3; i < 4; j = i++) {
        if ((p[i][1] > cy) != (p[j][1] > cy) &&
            cx < (p[j][0] - p[i][0]) * (cy - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0])
          dentro = !dentro;
        perto = std::min(perto, distancia(cx, cy, p[i], p[j]));
      }
      if (!dentro && perto > borda / 2) continue;
      const std::uint32_t cor = dentro && perto > borda ? branco : preto;
      std::uint8_t* q = pixels + static_cast<std::size_t>(yy) * img.passo() + 4 * static_cast<std::size_t>(xx);
      q[0] = std::uint8_t(cor), q[1] = std::uint8_t(cor >> 8), q[2] = std::uint8_t(cor >> 16), q[3] = 0xff;
    }
  }
  img.marcarAlterada();
}

std::string horaLocal() {
  std::time_t agora = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &agora);
#else
  localtime_r(&agora, &local);
#endif
  char texto[16];
  std::strftime(texto, sizeof texto, "%H:%M:%S", &local);
  return texto;
}

}  // namespace

Tela::Tela(int l, int a, int q, plataforma::Imagem fundo, plataforma::Imagem imagem)
    : largura_(l),
      altura_(a),
      qualidade_(q),
      fundo_(std::move(fundo)),
      imagem_(std::move(imagem)),
      relogio_(px(corpoDe(a) * 1.6), 700),
      linhas_(px(corpoDe(a) * 0.6), 700) {}

base::Resultado<std::unique_ptr<Tela>> Tela::criar(int largura, int altura, int qualidade) {
  if (largura < 16 || altura < 16 || largura > 8192 || altura > 8192)
    return base::falha("tamanho de tela fora do intervalo (16 a 8192)");
  auto fundo = plataforma::Imagem::criar(largura, altura);
  if (!fundo) return base::falha(fundo.error());
  auto imagem = plataforma::Imagem::criar(largura, altura);
  if (!imagem) return base::falha(imagem.error());
  desenharFundo(*fundo);
  std::unique_ptr<Tela> t(new Tela(largura, altura, qualidade, std::move(*fundo), std::move(*imagem)));
  if (auto r = t->jpeg_.preparar(largura, altura); !r) return base::falha(r.error());
  return t;
}

void Tela::desenhar(const EstadoTela& e) {
  // The still part first, copied whole: the same size and layout, opaque, nothing to blend.
  std::memcpy(imagem_.pixels(), fundo_.pixels(), imagem_.passo() * static_cast<std::size_t>(altura_));
  imagem_.marcarAlterada();
  {
    plataforma::Contexto cr(imagem_);
    const double corpo = corpoDe(altura_);
    const std::string linhas[3] = {horaLocal(), "quadro " + std::to_string(e.numero) + "  computador " + e.id,
                                   "teclas: " + e.teclas};
    plataforma::FormatoTexto umaLinha;
    umaLinha.umaLinha = true;
    const int x = px(largura_ * 0.06);
    for (int i = 0; i < 3; ++i) {
      const plataforma::Fonte& f = i == 0 ? relogio_ : linhas_;
      // The line's baseline sits where it always has; its box starts one em above it.
      const double base = altura_ * 0.08 + i * corpo * 1.1 + corpo;
      cr.texto(f, linhas[i], x, px(base - f.px()), largura_ - x, px(f.px() * 1.4), branco, umaLinha);
    }
  }
  desenharSeta(imagem_, e.cursorX, e.cursorY);
}

base::Resultado<base::Bytes> Tela::quadro(const EstadoTela& e) {
  desenhar(e);
  // The picture is B, G, R, A in memory, every pixel opaque: the alpha byte is padding here.
  return jpeg_.quadro(imagem_.pixels(), largura_, static_cast<int>(imagem_.passo()), altura_, TJPF_BGRX, qualidade_);
}

}  // namespace agente

// A keyboard and a mouse for a headless Wayland compositor, through its virtual-input protocols
// (wlroots' virtual pointer and the virtual keyboard): with no device at all the compositor's seat
// offers clients neither, and GTK then takes no keyboard focus and no pointer events.
//
//   dispositivos_virtuais            keeps both devices on the seat until the compositor goes away
//                                    (or the process is killed); prints "pronto" once they are on.
//   dispositivos_virtuais roda N     N notches of a mouse wheel where the pointer is, then ends:
//                                    positive away from the user, as a real wheel gives them (a
//                                    discrete step and an axis value of 15 each).
//   dispositivos_virtuais dedos V...  a touchpad's fine scrolling, one frame of axis value V
//                                    (positive toward the user) per argument, then its stop.
//   dispositivos_virtuais teclar LAYOUT ITEM...
//                                    keys typed on a keyboard of that XKB layout ("us", "br" is
//                                    ABNT2), as a real one sends them: evdev key codes and the
//                                    layout's key map. Each ITEM is "texto:..." (each character
//                                    by its key, with Shift or AltGr as the layout needs),
//                                    "tecla:NAME" (a key pressed and released, by its keysym name),
//                                    "desce:NAME" or "sobe:NAME" (held or let go), "pausa:MS"
//                                    (what was sent handled, then MS milliseconds with the keys
//                                    held as they are: a user holding Alt after Alt+F4).
//
// A tool that gives each call a key map of its own (wtype does) makes GTK's key bindings miss:
// GTK keeps them by key code, and Enter then activates nothing. Every keyboard here has the
// layout's real map, the same on every call.
//
// The two protocols are not in Debian's wayland-protocols: their interfaces are written out here
// for libwayland-client's generic marshalling, with only the requests used.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

extern const wl_interface tecladoVirtual;
const wl_interface* tiposCriarTeclado[] = {&wl_seat_interface, &tecladoVirtual};
const wl_message pedidosGerenteTeclado[] = {{"create_virtual_keyboard", "on", tiposCriarTeclado}};
const wl_interface gerenteTeclado = {"zwp_virtual_keyboard_manager_v1", 1, 1, pedidosGerenteTeclado, 0, nullptr};
const wl_interface* semTipos[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pedidosTeclado[] = {
    {"keymap", "uhu", semTipos}, {"key", "uuu", semTipos}, {"modifiers", "uuuu", semTipos}, {"destroy", "", semTipos}};
const wl_interface tecladoVirtual = {"zwp_virtual_keyboard_v1", 1, 4, pedidosTeclado, 0, nullptr};

extern const wl_interface ponteiroVirtual;
const wl_interface* tiposCriarPonteiro[] = {&wl_seat_interface, &ponteiroVirtual};
const wl_message pedidosGerentePonteiro[] = {{"create_virtual_pointer", "?on", tiposCriarPonteiro},
                                             {"destroy", "", semTipos}};
const wl_interface gerentePonteiro = {"zwlr_virtual_pointer_manager_v1", 1, 2, pedidosGerentePonteiro, 0, nullptr};
const wl_message pedidosPonteiro[] = {{"motion", "uff", semTipos},   {"motion_absolute", "uuuuu", semTipos},
                                      {"button", "uuu", semTipos},   {"axis", "uuf", semTipos},
                                      {"frame", "", semTipos},       {"axis_source", "u", semTipos},
                                      {"axis_stop", "uu", semTipos}, {"axis_discrete", "uufi", semTipos},
                                      {"destroy", "", semTipos}};
const wl_interface ponteiroVirtual = {"zwlr_virtual_pointer_v1", 1, 9, pedidosPonteiro, 0, nullptr};

enum : uint32_t { criarTeclado = 0, tecladoMapa = 0, tecladoTecla = 1, tecladoModificadores = 2, tecladoFim = 3 };
enum : uint32_t {
  criarPonteiro = 0,
  ponteiroEixo = 3,
  ponteiroQuadro = 4,
  ponteiroFonte = 5,
  ponteiroParada = 6,
  ponteiroDiscreto = 7,
  ponteiroFim = 8
};
constexpr uint32_t formatoXkbV1 = 1, fonteRoda = 0, fonteDedos = 1, eixoVertical = 0;

struct Globais {
  wl_seat* assento = nullptr;
  wl_proxy* teclados = nullptr;
  wl_proxy* ponteiros = nullptr;
};

// The connection and what was bound on it, let go in order at the end (libwayland frees a proxy
// only when it is destroyed).
struct Conexao {
  wl_display* d = wl_display_connect(nullptr);
  wl_registry* registro = nullptr;
  Globais g;
  ~Conexao() {
    if (g.ponteiros) wl_proxy_marshal_flags(g.ponteiros, 1, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (g.teclados) wl_proxy_destroy(g.teclados);
    if (g.assento) wl_seat_destroy(g.assento);
    if (registro) wl_registry_destroy(registro);
    if (d) wl_display_disconnect(d);
  }
};

// The virtual pointer, removed from the seat at the end.
struct Ponteiro {
  wl_proxy* p;
  ~Ponteiro() { wl_proxy_marshal_flags(p, ponteiroFim, nullptr, 1, WL_MARSHAL_FLAG_DESTROY); }
};

void anunciado(void* dados, wl_registry* r, uint32_t nome, const char* interface, uint32_t) {
  auto* g = static_cast<Globais*>(dados);
  const std::string i = interface;
  if (i == wl_seat_interface.name && !g->assento)
    g->assento = static_cast<wl_seat*>(wl_registry_bind(r, nome, &wl_seat_interface, 1));
  else if (i == gerenteTeclado.name)
    g->teclados = static_cast<wl_proxy*>(wl_registry_bind(r, nome, &gerenteTeclado, 1));
  else if (i == gerentePonteiro.name)
    g->ponteiros = static_cast<wl_proxy*>(wl_registry_bind(r, nome, &gerentePonteiro, 1));
}
void retirado(void*, wl_registry*, uint32_t) {}
const wl_registry_listener ouvinte = {anunciado, retirado};

// A layout's key map as XKB compiles it; null on failure. "br" is Brazil's ABNT2 keyboard.
xkb_keymap* compilarMapa(xkb_context* ctx, const std::string& layout) {
  const xkb_rule_names nomes{"evdev", layout == "br" ? "abnt2" : "pc105", layout.c_str(), "", ""};
  return xkb_keymap_new_from_names(ctx, &nomes, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

// The key map in a memory file, as the virtual keyboard takes it; -1 on failure.
int arquivoDoMapa(xkb_keymap* mapa, uint32_t& tamanho) {
  char* texto = xkb_keymap_get_as_string(mapa, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!texto) return -1;
  tamanho = static_cast<uint32_t>(std::strlen(texto) + 1);
  int fd = ::memfd_create("mapa-de-teclas", MFD_CLOEXEC);
  if (fd >= 0 && ::write(fd, texto, tamanho) != static_cast<ssize_t>(tamanho)) {
    ::close(fd);
    fd = -1;
  }
  std::free(texto);
  return fd;
}

// A virtual keyboard with a layout's map, its keys pressed as a hand presses them.
class Teclado {
 public:
  Teclado(wl_display* d, wl_proxy* gerente, wl_seat* assento, xkb_keymap* mapa) : d_(d), mapa_(mapa) {
    estado_ = xkb_state_new(mapa);
    uint32_t tamanho = 0;
    const int fd = arquivoDoMapa(mapa, tamanho);
    if (fd < 0 || !estado_) return;
    proxy_ = wl_proxy_marshal_flags(gerente, criarTeclado, &tecladoVirtual, 1, 0, assento, nullptr);
    wl_proxy_marshal_flags(proxy_, tecladoMapa, nullptr, 1, 0, formatoXkbV1, fd, tamanho);
    ::close(fd);
  }
  ~Teclado() {
    if (proxy_) wl_proxy_marshal_flags(proxy_, tecladoFim, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (estado_) xkb_state_unref(estado_);
  }
  Teclado(const Teclado&) = delete;
  Teclado& operator=(const Teclado&) = delete;
  bool valido() const { return proxy_ != nullptr; }

  // The key code that gives `simbolo` and the level it is on (0 plain, 1 Shift, 2 AltGr, 3
  // both); false when no key of the layout gives it.
  bool procurar(xkb_keysym_t simbolo, xkb_keycode_t& codigo, xkb_level_index_t& nivel) const {
    for (xkb_keycode_t k = xkb_keymap_min_keycode(mapa_); k <= xkb_keymap_max_keycode(mapa_); ++k)
      for (xkb_level_index_t n = 0; n < xkb_keymap_num_levels_for_key(mapa_, k, 0) && n < 4; ++n) {
        const xkb_keysym_t* s = nullptr;
        const int quantos = xkb_keymap_key_get_syms_by_level(mapa_, k, 0, n, &s);
        for (int i = 0; i < quantos; ++i)
          if (s[i] == simbolo) return (codigo = k), (nivel = n), true;
      }
    return false;
  }
  bool tecla(const std::string& nome, bool desce) {
    xkb_keycode_t k = 0;
    xkb_level_index_t n = 0;
    if (!procurar(xkb_keysym_from_name(nome.c_str(), XKB_KEYSYM_NO_FLAGS), k, n)) return false;
    enviar(k, desce);
    return true;
  }
  // A character as its key, with the modifiers its level needs held around it.
  // What was sent handled by the compositor, then `ms` milliseconds in which nothing changes.
  bool pausar(int ms) {
    if (ms < 0 || wl_display_roundtrip(d_) < 0) return false;
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    return true;
  }

  bool caractere(uint32_t c) {
    xkb_keycode_t k = 0, shift = 0, altgr = 0;
    xkb_level_index_t n = 0, ignorado = 0;
    if (!procurar(xkb_utf32_to_keysym(c), k, n)) return false;
    if ((n & 1) && !procurar(XKB_KEY_Shift_L, shift, ignorado)) return false;
    if ((n & 2) && !procurar(XKB_KEY_ISO_Level3_Shift, altgr, ignorado)) return false;
    if (n & 1) enviar(shift, true);
    if (n & 2) enviar(altgr, true);
    enviar(k, true);
    enviar(k, false);
    if (n & 2) enviar(altgr, false);
    if (n & 1) enviar(shift, false);
    return true;
  }

 private:
  // The key, then the modifiers as the key leaves them: a virtual keyboard says both.
  void enviar(xkb_keycode_t k, bool desce) {
    wl_proxy_marshal_flags(proxy_, tecladoTecla, nullptr, 1, 0, tempo_++, k - 8, desce ? 1u : 0u);
    xkb_state_update_key(estado_, k, desce ? XKB_KEY_DOWN : XKB_KEY_UP);
    wl_proxy_marshal_flags(proxy_, tecladoModificadores, nullptr, 1, 0,
                           xkb_state_serialize_mods(estado_, XKB_STATE_MODS_DEPRESSED),
                           xkb_state_serialize_mods(estado_, XKB_STATE_MODS_LATCHED),
                           xkb_state_serialize_mods(estado_, XKB_STATE_MODS_LOCKED),
                           xkb_state_serialize_layout(estado_, XKB_STATE_LAYOUT_EFFECTIVE));
    wl_display_flush(d_);
  }

  wl_display* d_;
  xkb_keymap* mapa_;
  xkb_state* estado_ = nullptr;
  wl_proxy* proxy_ = nullptr;
  uint32_t tempo_ = 1;
};

// The next code point of a UTF-8 text from position i; 0xFFFD for a broken sequence.
uint32_t proximo(const std::string& t, std::size_t& i) {
  const auto b = static_cast<unsigned char>(t[i++]);
  int resto = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  uint32_t c = resto == 3 ? b & 0x07 : resto == 2 ? b & 0x0F : resto == 1 ? b & 0x1F : b;
  for (; resto > 0; --resto) {
    if (i >= t.size()) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(t[i++]) & 0x3F);
  }
  return c;
}

// Types the items; false at the first that cannot be typed on the layout.
bool teclar(Teclado& t, int n, char** itens) {
  for (int i = 0; i < n; ++i) {
    const std::string item = itens[i];
    const auto p = item.find(':');
    const std::string tipo = item.substr(0, p), valor = p == std::string::npos ? "" : item.substr(p + 1);
    bool ok = false;
    if (tipo == "texto") {
      ok = true;
      for (std::size_t j = 0; ok && j < valor.size();) ok = t.caractere(proximo(valor, j));
    } else if (tipo == "tecla") {
      ok = t.tecla(valor, true) && t.tecla(valor, false);
    } else if (tipo == "desce" || tipo == "sobe") {
      ok = t.tecla(valor, tipo == "desce");
    } else if (tipo == "pausa") {
      ok = t.pausar(std::atoi(valor.c_str()));
    }
    if (!ok) {
      std::fprintf(stderr, "não sei teclar %s\n", item.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Conexao c;
  if (!c.d) {
    std::fprintf(stderr, "sem display Wayland\n");
    return 1;
  }
  wl_display* d = c.d;
  Globais& g = c.g;
  c.registro = wl_display_get_registry(d);
  wl_registry_add_listener(c.registro, &ouvinte, &g);
  wl_display_roundtrip(d);
  if (!g.assento || !g.ponteiros || !g.teclados) {
    std::fprintf(stderr, "o compositor não oferece assento, ponteiro virtual e teclado virtual\n");
    return 1;
  }
  const Ponteiro ponteiro{
      wl_proxy_marshal_flags(g.ponteiros, criarPonteiro, &ponteiroVirtual, 1, 0, g.assento, nullptr)};
  wl_proxy* p = ponteiro.p;

  if (argc == 3 && std::string(argv[1]) == "roda") {
    const int n = std::atoi(argv[2]);
    // The wheel's axis counts toward the user.
    const int passo = n > 0 ? -1 : 1;
    for (int i = 0; i < std::abs(n); ++i) {
      wl_proxy_marshal_flags(p, ponteiroFonte, nullptr, 1, 0, fonteRoda);
      wl_proxy_marshal_flags(p, ponteiroDiscreto, nullptr, 1, 0, 0u, eixoVertical, wl_fixed_from_int(15 * passo),
                             passo);
      wl_proxy_marshal_flags(p, ponteiroQuadro, nullptr, 1, 0);
      wl_display_roundtrip(d);
    }
    return 0;
  }
  if (argc >= 3 && std::string(argv[1]) == "dedos") {
    for (int i = 2; i < argc; ++i) {
      wl_proxy_marshal_flags(p, ponteiroFonte, nullptr, 1, 0, fonteDedos);
      wl_proxy_marshal_flags(p, ponteiroEixo, nullptr, 1, 0, 0u, eixoVertical,
                             wl_fixed_from_double(std::atof(argv[i])));
      wl_proxy_marshal_flags(p, ponteiroQuadro, nullptr, 1, 0);
    }
    wl_proxy_marshal_flags(p, ponteiroFonte, nullptr, 1, 0, fonteDedos);
    wl_proxy_marshal_flags(p, ponteiroParada, nullptr, 1, 0, 0u, eixoVertical);
    wl_proxy_marshal_flags(p, ponteiroQuadro, nullptr, 1, 0);
    wl_display_roundtrip(d);
    return 0;
  }
  const bool digitar = argc >= 3 && std::string(argv[1]) == "teclar";
  if (!digitar && argc != 1) {
    std::fprintf(stderr, "uso: %s [roda N | dedos V... | teclar LAYOUT ITEM...]\n", argv[0]);
    return 2;
  }
  const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> ctx(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       xkb_context_unref);
  const std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> mapa(
      ctx ? compilarMapa(ctx.get(), digitar ? argv[2] : "us") : nullptr, xkb_keymap_unref);
  if (!mapa) {
    std::fprintf(stderr, "sem mapa de teclas\n");
    return 1;
  }
  Teclado teclado(d, g.teclados, g.assento, mapa.get());
  if (!teclado.valido() || wl_display_roundtrip(d) < 0) {
    std::fprintf(stderr, "o compositor recusou os dispositivos\n");
    return 1;
  }
  if (digitar) {
    const bool ok = teclar(teclado, argc - 3, argv + 3);
    wl_display_roundtrip(d);
    return ok ? 0 : 1;
  }
  std::printf("pronto\n");
  std::fflush(stdout);
  while (wl_display_dispatch(d) >= 0) {
  }
  return 0;
}

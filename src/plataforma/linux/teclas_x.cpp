#include "plataforma/linux/teclas_x.hpp"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace plataforma {
namespace {

// How a row is found. Tecla: by hardware keycode before anything else, for keys only some
// keyboards have, whose symbols other keys already carry (the row's symbol documents the layout
// it was checked against). Posicao: by hardware keycode before any symbol but the letters', for
// keys whose virtual key is fixed by where they sit (punctuation). Simbolo: by the unmodified
// keysym, the keycode serving only when the layout puts a symbol there that no row knows.
enum class Por : std::uint8_t { Tecla, Posicao, Simbolo };

struct Linha {
  Por por;
  unsigned keycode;  // 0: matched by symbol only
  unsigned simbolo;  // 0: matched by keycode only
  std::uint16_t vk;
  bool estendida;
  bool ctrlAntes = false;  // Windows makes up a left Ctrl before the key (AltGr)
};

// Windows virtual keys used below.
enum : std::uint16_t {
  vkCancel = 0x03,
  vkVoltar = 0x08,
  vkTab = 0x09,
  vkClear = 0x0C,
  vkEnter = 0x0D,
  vkShift = 0x10,
  vkControl = 0x11,
  vkAlt = 0x12,
  vkPausa = 0x13,
  vkCaps = 0x14,
  vkEsc = 0x1B,
  vkEspaco = 0x20,
  vkPgUp = 0x21,
  vkPgDn = 0x22,
  vkEnd = 0x23,
  vkHome = 0x24,
  vkEsquerda = 0x25,
  vkCima = 0x26,
  vkDireita = 0x27,
  vkBaixo = 0x28,
  vkPrint = 0x2C,
  vkInsert = 0x2D,
  vkDelete = 0x2E,
  vkWinEsq = 0x5B,
  vkWinDir = 0x5C,
  vkMenu = 0x5D,
  vkNum0 = 0x60,
  vkMultiplicar = 0x6A,
  vkSomar = 0x6B,
  vkSubtrair = 0x6D,
  vkDecimal = 0x6E,
  vkDividir = 0x6F,
  vkF1 = 0x70,
  vkNumLock = 0x90,
  vkScroll = 0x91,
  vkOem1 = 0xBA,
  vkOemMais = 0xBB,
  vkOemVirgula = 0xBC,
  vkOemMenos = 0xBD,
  vkOemPonto = 0xBE,
  vkOem2 = 0xBF,
  vkOem3 = 0xC0,
  vkOem4 = 0xDB,
  vkOem5 = 0xDC,
  vkOem6 = 0xDD,
  vkOem7 = 0xDE,
  vkAbntC1 = 0xC1,
  vkAbntC2 = 0xC2,
  vkOem102 = 0xE2,
};

constexpr bool E = true;  // extended: Windows marks the key with the E0 prefix
constexpr bool N = false;

// The one translation table. Keycodes are evdev's plus 8.
constexpr Linha tabela[] = {
    // the two extra keys of the Brazilian ABNT2 keyboard: "/?" beside the right Shift, and "."
    // beside the keypad's "+", which US-based layouts would take for ";:" and the decimal key
    {Por::Tecla, 97, XK_slash, vkAbntC1, N},
    {Por::Tecla, 129, XK_KP_Decimal, vkAbntC2, N},

    // punctuation of a US keyboard, by position
    {Por::Posicao, 20, XK_minus, vkOemMenos, N},
    {Por::Posicao, 21, XK_equal, vkOemMais, N},
    {Por::Posicao, 34, XK_bracketleft, vkOem4, N},
    {Por::Posicao, 35, XK_bracketright, vkOem6, N},
    {Por::Posicao, 47, XK_semicolon, vkOem1, N},
    {Por::Posicao, 48, XK_apostrophe, vkOem7, N},
    {Por::Posicao, 49, XK_grave, vkOem3, N},
    {Por::Posicao, 51, XK_backslash, vkOem5, N},
    {Por::Posicao, 59, XK_comma, vkOemVirgula, N},
    {Por::Posicao, 60, XK_period, vkOemPonto, N},
    {Por::Posicao, 61, XK_slash, vkOem2, N},
    {Por::Posicao, 94, XK_less, vkOem102, N},  // the extra key of 102-key keyboards

    // digits and letters where the layout puts no Latin letter or digit on the key
    {Por::Simbolo, 10, 0, '1', N},
    {Por::Simbolo, 11, 0, '2', N},
    {Por::Simbolo, 12, 0, '3', N},
    {Por::Simbolo, 13, 0, '4', N},
    {Por::Simbolo, 14, 0, '5', N},
    {Por::Simbolo, 15, 0, '6', N},
    {Por::Simbolo, 16, 0, '7', N},
    {Por::Simbolo, 17, 0, '8', N},
    {Por::Simbolo, 18, 0, '9', N},
    {Por::Simbolo, 19, 0, '0', N},
    {Por::Simbolo, 24, 0, 'Q', N},
    {Por::Simbolo, 25, 0, 'W', N},
    {Por::Simbolo, 26, 0, 'E', N},
    {Por::Simbolo, 27, 0, 'R', N},
    {Por::Simbolo, 28, 0, 'T', N},
    {Por::Simbolo, 29, 0, 'Y', N},
    {Por::Simbolo, 30, 0, 'U', N},
    {Por::Simbolo, 31, 0, 'I', N},
    {Por::Simbolo, 32, 0, 'O', N},
    {Por::Simbolo, 33, 0, 'P', N},
    {Por::Simbolo, 38, 0, 'A', N},
    {Por::Simbolo, 39, 0, 'S', N},
    {Por::Simbolo, 40, 0, 'D', N},
    {Por::Simbolo, 41, 0, 'F', N},
    {Por::Simbolo, 42, 0, 'G', N},
    {Por::Simbolo, 43, 0, 'H', N},
    {Por::Simbolo, 44, 0, 'J', N},
    {Por::Simbolo, 45, 0, 'K', N},
    {Por::Simbolo, 46, 0, 'L', N},
    {Por::Simbolo, 52, 0, 'Z', N},
    {Por::Simbolo, 53, 0, 'X', N},
    {Por::Simbolo, 54, 0, 'C', N},
    {Por::Simbolo, 55, 0, 'V', N},
    {Por::Simbolo, 56, 0, 'B', N},
    {Por::Simbolo, 57, 0, 'N', N},
    {Por::Simbolo, 58, 0, 'M', N},

    // editing and whitespace
    {Por::Simbolo, 9, XK_Escape, vkEsc, N},
    {Por::Simbolo, 22, XK_BackSpace, vkVoltar, N},
    {Por::Simbolo, 23, XK_Tab, vkTab, N},
    {Por::Simbolo, 0, XK_ISO_Left_Tab, vkTab, N},
    {Por::Simbolo, 36, XK_Return, vkEnter, N},
    {Por::Simbolo, 65, XK_space, vkEspaco, N},

    // modifiers: Windows sends the generic key and tells the right Ctrl and Alt by the flag
    {Por::Simbolo, 50, XK_Shift_L, vkShift, N},
    {Por::Simbolo, 62, XK_Shift_R, vkShift, N},
    {Por::Simbolo, 37, XK_Control_L, vkControl, N},
    {Por::Simbolo, 105, XK_Control_R, vkControl, E},
    {Por::Simbolo, 64, XK_Alt_L, vkAlt, N},
    {Por::Simbolo, 0, XK_Meta_L, vkAlt, N},
    {Por::Simbolo, 108, XK_Alt_R, vkAlt, E},
    {Por::Simbolo, 0, XK_Meta_R, vkAlt, E},
    // AltGr sits where the right Alt is; Windows sends it as a left Ctrl, then the right Alt
    {Por::Simbolo, 108, XK_ISO_Level3_Shift, vkAlt, E, true},
    {Por::Simbolo, 133, XK_Super_L, vkWinEsq, E},
    {Por::Simbolo, 134, XK_Super_R, vkWinDir, E},
    {Por::Simbolo, 135, XK_Menu, vkMenu, E},
    {Por::Simbolo, 66, XK_Caps_Lock, vkCaps, N},
    {Por::Simbolo, 77, XK_Num_Lock, vkNumLock, E},
    {Por::Simbolo, 78, XK_Scroll_Lock, vkScroll, N},

    // navigation block: extended, unlike the same keys on the keypad
    {Por::Simbolo, 118, XK_Insert, vkInsert, E},
    {Por::Simbolo, 119, XK_Delete, vkDelete, E},
    {Por::Simbolo, 110, XK_Home, vkHome, E},
    {Por::Simbolo, 115, XK_End, vkEnd, E},
    {Por::Simbolo, 112, XK_Page_Up, vkPgUp, E},
    {Por::Simbolo, 117, XK_Page_Down, vkPgDn, E},
    {Por::Simbolo, 113, XK_Left, vkEsquerda, E},
    {Por::Simbolo, 111, XK_Up, vkCima, E},
    {Por::Simbolo, 114, XK_Right, vkDireita, E},
    {Por::Simbolo, 116, XK_Down, vkBaixo, E},

    // Print Screen and Pause; with Alt and Ctrl X gives them other symbols on the same keys
    {Por::Simbolo, 107, XK_Print, vkPrint, E},
    {Por::Simbolo, 0, XK_Sys_Req, vkPrint, N},
    {Por::Simbolo, 127, XK_Pause, vkPausa, N},
    {Por::Simbolo, 0, XK_Break, vkCancel, E},

    // function keys
    {Por::Simbolo, 67, XK_F1, vkF1 + 0, N},
    {Por::Simbolo, 68, XK_F2, vkF1 + 1, N},
    {Por::Simbolo, 69, XK_F3, vkF1 + 2, N},
    {Por::Simbolo, 70, XK_F4, vkF1 + 3, N},
    {Por::Simbolo, 71, XK_F5, vkF1 + 4, N},
    {Por::Simbolo, 72, XK_F6, vkF1 + 5, N},
    {Por::Simbolo, 73, XK_F7, vkF1 + 6, N},
    {Por::Simbolo, 74, XK_F8, vkF1 + 7, N},
    {Por::Simbolo, 75, XK_F9, vkF1 + 8, N},
    {Por::Simbolo, 76, XK_F10, vkF1 + 9, N},
    {Por::Simbolo, 95, XK_F11, vkF1 + 10, N},
    {Por::Simbolo, 96, XK_F12, vkF1 + 11, N},
    {Por::Simbolo, 191, XK_F13, vkF1 + 12, N},
    {Por::Simbolo, 192, XK_F14, vkF1 + 13, N},
    {Por::Simbolo, 193, XK_F15, vkF1 + 14, N},
    {Por::Simbolo, 194, XK_F16, vkF1 + 15, N},
    {Por::Simbolo, 195, XK_F17, vkF1 + 16, N},
    {Por::Simbolo, 196, XK_F18, vkF1 + 17, N},
    {Por::Simbolo, 197, XK_F19, vkF1 + 18, N},
    {Por::Simbolo, 198, XK_F20, vkF1 + 19, N},
    {Por::Simbolo, 199, XK_F21, vkF1 + 20, N},
    {Por::Simbolo, 200, XK_F22, vkF1 + 21, N},
    {Por::Simbolo, 201, XK_F23, vkF1 + 22, N},
    {Por::Simbolo, 202, XK_F24, vkF1 + 23, N},
};

// The keypad by the event's own symbol: Num Lock (and Shift, which inverts it) picks between
// the digit keys and the navigation keys; those navigation keys are not extended.
struct LinhaTeclado {
  unsigned simbolo;
  std::uint16_t vk;
  bool estendida;
};
constexpr LinhaTeclado teclado[] = {
    {XK_KP_0, vkNum0 + 0, N},
    {XK_KP_1, vkNum0 + 1, N},
    {XK_KP_2, vkNum0 + 2, N},
    {XK_KP_3, vkNum0 + 3, N},
    {XK_KP_4, vkNum0 + 4, N},
    {XK_KP_5, vkNum0 + 5, N},
    {XK_KP_6, vkNum0 + 6, N},
    {XK_KP_7, vkNum0 + 7, N},
    {XK_KP_8, vkNum0 + 8, N},
    {XK_KP_9, vkNum0 + 9, N},
    {XK_KP_Decimal, vkDecimal, N},
    {XK_KP_Separator, vkDecimal, N},
    {XK_KP_Multiply, vkMultiplicar, N},
    {XK_KP_Add, vkSomar, N},
    {XK_KP_Subtract, vkSubtrair, N},
    {XK_KP_Divide, vkDividir, E},
    {XK_KP_Enter, vkEnter, E},
    {XK_KP_Insert, vkInsert, N},
    {XK_KP_Delete, vkDelete, N},
    {XK_KP_Home, vkHome, N},
    {XK_KP_End, vkEnd, N},
    {XK_KP_Page_Up, vkPgUp, N},
    {XK_KP_Page_Down, vkPgDn, N},
    {XK_KP_Left, vkEsquerda, N},
    {XK_KP_Up, vkCima, N},
    {XK_KP_Right, vkDireita, N},
    {XK_KP_Down, vkBaixo, N},
    {XK_KP_Begin, vkClear, N},
};

std::optional<TeclaWindows> letraOuDigito(unsigned s) {
  if (s >= XK_a && s <= XK_z) return TeclaWindows{static_cast<std::uint16_t>('A' + (s - XK_a)), N};
  if (s >= XK_A && s <= XK_Z) return TeclaWindows{static_cast<std::uint16_t>('A' + (s - XK_A)), N};
  if (s >= XK_0 && s <= XK_9) return TeclaWindows{static_cast<std::uint16_t>('0' + (s - XK_0)), N};
  return std::nullopt;
}

const Linha* acharLinha(unsigned keycode, unsigned simboloBase, unsigned simbolo, std::optional<TeclaWindows>& avulsa) {
  if (keycode != 0)
    for (const auto& l : tabela)
      if (l.por == Por::Tecla && l.keycode == keycode) return &l;
  for (const auto& l : teclado)
    if (l.simbolo == simbolo) {
      avulsa = TeclaWindows{l.vk, l.estendida};
      return nullptr;
    }
  if ((avulsa = letraOuDigito(simboloBase))) return nullptr;
  if (keycode != 0)
    for (const auto& l : tabela)
      if (l.por == Por::Posicao && l.keycode == keycode) return &l;
  // By symbol, never a row that goes by its keycode alone: a virtual keyboard with a key map of
  // its own puts "/" on some spare keycode, where it is the US key, not the Brazilian one.
  if (simboloBase != 0)
    for (const auto& l : tabela)
      if (l.simbolo == simboloBase && l.por != Por::Tecla) return &l;
  // A modifier's own symbol may differ from its unmodified one (Shift+Alt gives Meta).
  if (simbolo != simboloBase && simbolo != 0)
    for (const auto& l : tabela)
      if (l.simbolo == simbolo && l.por == Por::Simbolo && l.keycode == 0) return &l;
  if (keycode != 0)
    for (const auto& l : tabela)
      if (l.keycode == keycode) return &l;
  return nullptr;
}

}  // namespace

std::optional<TeclaWindows> traduzirTecla(unsigned keycode, unsigned simboloBase, unsigned simbolo) {
  std::optional<TeclaWindows> avulsa;
  if (const Linha* l = acharLinha(keycode, simboloBase, simbolo, avulsa)) return TeclaWindows{l->vk, l->estendida};
  return avulsa;
}

TeclasDoEvento teclasDoEvento(unsigned keycode, unsigned simboloBase, unsigned simbolo) {
  TeclasDoEvento r;
  std::optional<TeclaWindows> avulsa;
  const Linha* l = acharLinha(keycode, simboloBase, simbolo, avulsa);
  if (l && l->ctrlAntes) r.teclas[r.n++] = TeclaWindows{vkControl, N};
  if (l)
    r.teclas[r.n++] = TeclaWindows{l->vk, l->estendida};
  else if (avulsa)
    r.teclas[r.n++] = *avulsa;
  return r;
}

namespace {

std::optional<TeclaX> teclaXExata(std::uint16_t vk, bool estendida, bool qualquerFlag) {
  auto combina = [&](std::uint16_t v, bool e) { return v == vk && (qualquerFlag || e == estendida); };
  // Letters and digits stand for themselves; their rows only say where they sit.
  if (((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) && (qualquerFlag || !estendida)) {
    const unsigned s = vk >= 'A' ? XK_a + (vk - 'A') : XK_0 + (vk - '0');
    for (const auto& l : tabela)
      if (l.por == Por::Simbolo && l.simbolo == 0 && l.vk == vk) return TeclaX{l.keycode, s, false};
    return TeclaX{0, s, false};
  }
  for (const auto& l : teclado)
    if (combina(l.vk, l.estendida)) {
      // The keypad's navigation keys are the keypad's only with Num Lock off; the main block's
      // rows (extended) come first for them when the flag is not asked for.
      if (qualquerFlag && l.vk >= vkPgUp && l.vk <= vkDelete) break;
      return TeclaX{0, l.simbolo, false};
    }
  for (const auto& l : tabela) {
    // AltGr's row makes up a Ctrl of Windows's own; the right Alt is the plain reading.
    if (l.ctrlAntes || l.simbolo == 0 || !combina(l.vk, l.estendida)) continue;
    return TeclaX{l.keycode, l.simbolo, l.por != Por::Simbolo};
  }
  return std::nullopt;
}

}  // namespace

std::optional<TeclaX> teclaX(std::uint16_t vk, bool estendida) {
  if (auto t = teclaXExata(vk, estendida, false)) return t;
  return teclaXExata(vk, estendida, true);
}

}  // namespace plataforma

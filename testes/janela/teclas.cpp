#include "plataforma/linux/teclas_x.hpp"
#include "plataforma/roda.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr unsigned nenhum = 0;  // no key expected

struct CasoTecla {
  const char* nome;
  unsigned keycode, base, simbolo;
  unsigned vk;  // 0: none
  bool estendida;
};

// Keycodes are those of an evdev X server (Xvfb's and Xorg's).
const CasoTecla casosTecla[] = {
    {"a", 38, GDK_KEY_a, GDK_KEY_a, 'A', false},
    {"A com Shift", 38, GDK_KEY_a, GDK_KEY_A, 'A', false},
    {"z", 52, GDK_KEY_z, GDK_KEY_z, 'Z', false},
    {"1", 10, GDK_KEY_1, GDK_KEY_1, '1', false},
    {"! (Shift+1)", 10, GDK_KEY_1, GDK_KEY_exclam, '1', false},
    {"0", 19, GDK_KEY_0, GDK_KEY_0, '0', false},
    {"AZERTY: a onde o US tem q", 24, GDK_KEY_a, GDK_KEY_a, 'A', false},
    {"AZERTY: & na tecla do 1", 10, GDK_KEY_ampersand, GDK_KEY_ampersand, '1', false},
    {"AZERTY: m onde o US tem ;", 47, GDK_KEY_m, GDK_KEY_m, 'M', false},
    {"cirílico: pela posição", 38, GDK_KEY_Cyrillic_ef, GDK_KEY_Cyrillic_ef, 'A', false},
    {"Escape", 9, GDK_KEY_Escape, GDK_KEY_Escape, 0x1B, false},
    {"BackSpace", 22, GDK_KEY_BackSpace, GDK_KEY_BackSpace, 0x08, false},
    {"Tab", 23, GDK_KEY_Tab, GDK_KEY_Tab, 0x09, false},
    {"Shift+Tab", 23, GDK_KEY_Tab, GDK_KEY_ISO_Left_Tab, 0x09, false},
    {"Return", 36, GDK_KEY_Return, GDK_KEY_Return, 0x0D, false},
    {"espaço", 65, GDK_KEY_space, GDK_KEY_space, 0x20, false},
    {"F1", 67, GDK_KEY_F1, GDK_KEY_F1, 0x70, false},
    {"F4", 70, GDK_KEY_F4, GDK_KEY_F4, 0x73, false},
    {"F10", 76, GDK_KEY_F10, GDK_KEY_F10, 0x79, false},
    {"F11", 95, GDK_KEY_F11, GDK_KEY_F11, 0x7A, false},
    {"F12", 96, GDK_KEY_F12, GDK_KEY_F12, 0x7B, false},
    {"F13", 191, GDK_KEY_F13, GDK_KEY_F13, 0x7C, false},
    {"F24", 202, GDK_KEY_F24, GDK_KEY_F24, 0x87, false},
    {"Shift esquerdo", 50, GDK_KEY_Shift_L, GDK_KEY_Shift_L, 0x10, false},
    {"Shift direito", 62, GDK_KEY_Shift_R, GDK_KEY_Shift_R, 0x10, false},
    {"Ctrl esquerdo", 37, GDK_KEY_Control_L, GDK_KEY_Control_L, 0x11, false},
    {"Ctrl direito", 105, GDK_KEY_Control_R, GDK_KEY_Control_R, 0x11, true},
    {"Alt esquerdo", 64, GDK_KEY_Alt_L, GDK_KEY_Alt_L, 0x12, false},
    {"Alt com Shift vira Meta", 64, GDK_KEY_Alt_L, GDK_KEY_Meta_L, 0x12, false},
    {"Alt direito", 108, GDK_KEY_Alt_R, GDK_KEY_Alt_R, 0x12, true},
    {"AltGr", 108, GDK_KEY_ISO_Level3_Shift, GDK_KEY_ISO_Level3_Shift, 0x12, true},
    {"Windows esquerda", 133, GDK_KEY_Super_L, GDK_KEY_Super_L, 0x5B, true},
    {"Windows direita", 134, GDK_KEY_Super_R, GDK_KEY_Super_R, 0x5C, true},
    {"Menu", 135, GDK_KEY_Menu, GDK_KEY_Menu, 0x5D, true},
    {"Caps Lock", 66, GDK_KEY_Caps_Lock, GDK_KEY_Caps_Lock, 0x14, false},
    {"Num Lock", 77, GDK_KEY_Num_Lock, GDK_KEY_Num_Lock, 0x90, true},
    {"Scroll Lock", 78, GDK_KEY_Scroll_Lock, GDK_KEY_Scroll_Lock, 0x91, false},
    {"Insert", 118, GDK_KEY_Insert, GDK_KEY_Insert, 0x2D, true},
    {"Delete", 119, GDK_KEY_Delete, GDK_KEY_Delete, 0x2E, true},
    {"Home", 110, GDK_KEY_Home, GDK_KEY_Home, 0x24, true},
    {"End", 115, GDK_KEY_End, GDK_KEY_End, 0x23, true},
    {"Page Up", 112, GDK_KEY_Page_Up, GDK_KEY_Page_Up, 0x21, true},
    {"Page Down", 117, GDK_KEY_Page_Down, GDK_KEY_Page_Down, 0x22, true},
    {"seta esquerda", 113, GDK_KEY_Left, GDK_KEY_Left, 0x25, true},
    {"seta acima", 111, GDK_KEY_Up, GDK_KEY_Up, 0x26, true},
    {"seta direita", 114, GDK_KEY_Right, GDK_KEY_Right, 0x27, true},
    {"seta abaixo", 116, GDK_KEY_Down, GDK_KEY_Down, 0x28, true},
    {"Print Screen", 107, GDK_KEY_Print, GDK_KEY_Print, 0x2C, true},
    {"Alt+Print Screen", 107, GDK_KEY_Print, GDK_KEY_Sys_Req, 0x2C, true},
    {"Pause", 127, GDK_KEY_Pause, GDK_KEY_Pause, 0x13, false},
    {"Ctrl+Pause", 127, GDK_KEY_Pause, GDK_KEY_Break, 0x13, false},
    // keypad, Num Lock on
    {"teclado 7", 79, GDK_KEY_KP_Home, GDK_KEY_KP_7, 0x67, false},
    {"teclado 0", 90, GDK_KEY_KP_Insert, GDK_KEY_KP_0, 0x60, false},
    {"teclado ,", 91, GDK_KEY_KP_Delete, GDK_KEY_KP_Decimal, 0x6E, false},
    // keypad, Num Lock off: navigation, not extended
    {"teclado Home", 79, GDK_KEY_KP_Home, GDK_KEY_KP_Home, 0x24, false},
    {"teclado seta acima", 80, GDK_KEY_KP_Up, GDK_KEY_KP_Up, 0x26, false},
    {"teclado Page Down", 89, GDK_KEY_KP_Page_Down, GDK_KEY_KP_Page_Down, 0x22, false},
    {"teclado 5 sem Num Lock", 84, GDK_KEY_KP_Begin, GDK_KEY_KP_Begin, 0x0C, false},
    {"teclado Insert", 90, GDK_KEY_KP_Insert, GDK_KEY_KP_Insert, 0x2D, false},
    {"teclado Delete", 91, GDK_KEY_KP_Delete, GDK_KEY_KP_Delete, 0x2E, false},
    // keypad, whatever Num Lock says
    {"teclado Enter", 104, GDK_KEY_KP_Enter, GDK_KEY_KP_Enter, 0x0D, true},
    {"teclado /", 106, GDK_KEY_KP_Divide, GDK_KEY_KP_Divide, 0x6F, true},
    {"teclado *", 63, GDK_KEY_KP_Multiply, GDK_KEY_KP_Multiply, 0x6A, false},
    {"teclado -", 82, GDK_KEY_KP_Subtract, GDK_KEY_KP_Subtract, 0x6D, false},
    {"teclado +", 86, GDK_KEY_KP_Add, GDK_KEY_KP_Add, 0x6B, false},
    // punctuation of a US keyboard, by position
    {";", 47, GDK_KEY_semicolon, GDK_KEY_semicolon, 0xBA, false},
    {": (Shift+;)", 47, GDK_KEY_semicolon, GDK_KEY_colon, 0xBA, false},
    {"=", 21, GDK_KEY_equal, GDK_KEY_equal, 0xBB, false},
    {",", 59, GDK_KEY_comma, GDK_KEY_comma, 0xBC, false},
    {"-", 20, GDK_KEY_minus, GDK_KEY_minus, 0xBD, false},
    {".", 60, GDK_KEY_period, GDK_KEY_period, 0xBE, false},
    {"/", 61, GDK_KEY_slash, GDK_KEY_slash, 0xBF, false},
    {"`", 49, GDK_KEY_grave, GDK_KEY_grave, 0xC0, false},
    {"[", 34, GDK_KEY_bracketleft, GDK_KEY_bracketleft, 0xDB, false},
    {"\\", 51, GDK_KEY_backslash, GDK_KEY_backslash, 0xDC, false},
    {"]", 35, GDK_KEY_bracketright, GDK_KEY_bracketright, 0xDD, false},
    {"'", 48, GDK_KEY_apostrophe, GDK_KEY_apostrophe, 0xDE, false},
    {"tecla 102", 94, GDK_KEY_less, GDK_KEY_less, 0xE2, false},
    {"alemão: ö na posição do ;", 47, GDK_KEY_odiaeresis, GDK_KEY_odiaeresis, 0xBA, false},
    // a keycode the layout does not have (xdotool borrows spare ones): by symbol
    {"símbolo em tecla emprestada", 250, GDK_KEY_minus, GDK_KEY_minus, 0xBD, false},
    {"letra em tecla emprestada", 250, GDK_KEY_q, GDK_KEY_q, 'Q', false},
    // a virtual keyboard with a key map of its own (wtype): its keycodes say nothing, its symbols
    // are the US keys, never the Brazilian key that shares one
    {"teclado virtual: /", 9, GDK_KEY_slash, GDK_KEY_slash, 0xBF, false},
    {"teclado virtual: ? com Shift", 10, GDK_KEY_slash, GDK_KEY_question, 0xBF, false},
    {"teclado virtual: / em tecla emprestada", 250, GDK_KEY_slash, GDK_KEY_slash, 0xBF, false},
    {"teclado virtual: . do teclado numérico", 11, GDK_KEY_KP_Decimal, GDK_KEY_KP_Decimal, 0x6E, false},
    // the Brazilian ABNT2 keyboard (setxkbmap -layout br -model abnt2): its own two keys by keycode
    {"ABNT2: /? ao lado do Shift direito", 97, GDK_KEY_slash, GDK_KEY_slash, 0xC1, false},
    {"ABNT2: ? com Shift", 97, GDK_KEY_slash, GDK_KEY_question, 0xC1, false},
    {"ABNT2: . extra do teclado numérico", 129, GDK_KEY_KP_Decimal, GDK_KEY_KP_Decimal, 0xC2, false},
    {"ABNT2: ;: onde o US tem /", 61, GDK_KEY_semicolon, GDK_KEY_semicolon, 0xBF, false},
    {"ABNT2: , do teclado numérico", 91, GDK_KEY_KP_Delete, GDK_KEY_KP_Separator, 0x6E, false},
    {"ABNT2: ç na posição do ;", 47, GDK_KEY_ccedilla, GDK_KEY_ccedilla, 0xBA, false},
    {"US: tecla 97 sem símbolo", 97, 0, 0, 0xC1, false},
    {"desconhecida", 250, GDK_KEY_EuroSign, GDK_KEY_EuroSign, nenhum, false},
    {"botão de volume", 123, GDK_KEY_AudioRaiseVolume, GDK_KEY_AudioRaiseVolume, nenhum, false},
};

TEST(Teclas, TabelaDeTraducao) {
  for (const auto& c : casosTecla) {
    auto t = plataforma::traduzirTecla(c.keycode, c.base, c.simbolo);
    if (c.vk == nenhum) {
      EXPECT_FALSE(t.has_value()) << c.nome;
      continue;
    }
    ASSERT_TRUE(t.has_value()) << c.nome;
    EXPECT_EQ(t->vk, c.vk) << c.nome;
    EXPECT_EQ(t->estendida, c.estendida) << c.nome;
  }
}

// What one X event sends: one key, or for AltGr the left Ctrl Windows makes up and then the right Alt.
// The agent reads the same table backwards: the X key it presses for a virtual key is one the
// viewer turns into that virtual key again, for every key of the table.
TEST(Teclas, TabelaLidaAoContrario) {
  for (const auto& c : casosTecla) {
    if (c.vk == nenhum) continue;
    auto t = plataforma::teclaX(static_cast<std::uint16_t>(c.vk), c.estendida);
    ASSERT_TRUE(t) << c.nome;
    auto volta = plataforma::traduzirTecla(t->keycode, t->simbolo, t->simbolo);
    EXPECT_EQ(volta, (plataforma::TeclaWindows{static_cast<std::uint16_t>(c.vk), c.estendida})) << c.nome;
  }
  int conhecidas = 0;
  for (unsigned vk = 0; vk <= 0xFF; ++vk)
    for (bool estendida : {false, true}) {
      auto t = plataforma::teclaX(static_cast<std::uint16_t>(vk), estendida);
      if (!t) continue;
      ++conhecidas;
      auto volta = plataforma::traduzirTecla(t->keycode, t->simbolo, t->simbolo);
      ASSERT_TRUE(volta) << vk;
      EXPECT_EQ(volta->vk, vk) << vk << (estendida ? " estendida" : "");
    }
  EXPECT_GT(conhecidas, 0);

  struct Caso {
    const char* nome;
    std::uint16_t vk;
    bool estendida;
    std::optional<plataforma::TeclaX> esperada;
  } casos[] = {
      {"letra: minúscula, onde o US a tem", 'Q', false, plataforma::TeclaX{24, GDK_KEY_q, false}},
      {"pontuação pela posição", 0xBA, false, plataforma::TeclaX{47, GDK_KEY_semicolon, true}},
      {"ABNT2 /?", 0xC1, false, plataforma::TeclaX{97, GDK_KEY_slash, true}},
      {"Enter do teclado numérico", 0x0D, true, plataforma::TeclaX{0, GDK_KEY_KP_Enter, false}},
      {"Alt direito, não AltGr", 0x12, true, plataforma::TeclaX{108, GDK_KEY_Alt_R, false}},
      {"Insert sem a marca: o do teclado numérico", 0x2D, false, plataforma::TeclaX{0, GDK_KEY_KP_Insert, false}},
      {"Divisão sem a marca que o Windows põe", 0x6F, false, plataforma::TeclaX{0, GDK_KEY_KP_Divide, false}},
      {"F1 com uma marca que não tem", 0x70, true, plataforma::TeclaX{67, GDK_KEY_F1, false}},
      {"nenhuma", 0x00, false, std::nullopt},
      {"reservada", 0x07, false, std::nullopt},
      {"sem tecla no X", 0xE8, true, std::nullopt},
      {"fora dos 8 bits", 0x1041, false, std::nullopt},
      {"a maior", 0xFFFF, true, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(plataforma::teclaX(c.vk, c.estendida), c.esperada) << c.nome;
}

TEST(Teclas, SequenciaDoEvento) {
  struct Caso {
    const char* nome;
    unsigned keycode, base, simbolo;
    std::vector<plataforma::TeclaWindows> teclas;
  };
  const Caso casos[] = {
      {"AltGr do layout br", 108, GDK_KEY_ISO_Level3_Shift, GDK_KEY_ISO_Level3_Shift, {{0x11, false}, {0x12, true}}},
      {"AltGr na tecla LVL3", 92, GDK_KEY_ISO_Level3_Shift, GDK_KEY_ISO_Level3_Shift, {{0x11, false}, {0x12, true}}},
      {"Alt direito do layout us", 108, GDK_KEY_Alt_R, GDK_KEY_Alt_R, {{0x12, true}}},
      {"Ctrl esquerdo", 37, GDK_KEY_Control_L, GDK_KEY_Control_L, {{0x11, false}}},
      {"a", 38, GDK_KEY_a, GDK_KEY_a, {{'A', false}}},
      {"desconhecida", 250, GDK_KEY_EuroSign, GDK_KEY_EuroSign, {}},
  };
  for (const auto& c : casos) {
    auto s = plataforma::teclasDoEvento(c.keycode, c.base, c.simbolo);
    EXPECT_EQ(std::vector<plataforma::TeclaWindows>(s.begin(), s.end()), c.teclas) << c.nome;
  }
}

TEST(Roda, AcumulaEmNotches) {
  struct Caso {
    const char* nome;
    std::vector<double> deltas;  // GDK: positive toward the user
    std::vector<int> notches;    // what each delta sends, positive away from the user
  };
  const Caso casos[] = {
      {"um para baixo", {1.0}, {-1}},
      {"um para cima", {-1.0}, {1}},
      {"dois de uma vez", {2.0}, {-2}},
      {"metades", {0.5, 0.5, 0.5}, {0, -1, 0}},
      {"décimos somam um inteiro", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"a volta descarta o resto", {0.6, -0.6, -0.6}, {0, 0, 1}},
      {"parado", {0.0}, {0}},
      {"inválido", {NAN, INFINITY}, {0, 0}},
      // in Windows' units, as the session window counts: 120 per notch, fractions kept
      {"touchpad em 120 avos", {0.004 * 120, 0.004 * 120, 0.004 * 120, 0.5 * 120}, {0, 0, -1, -60}},
      {"touchpad para cima", {-0.1 * 120, -0.1 * 120}, {12, 12}},
  };
  for (const auto& c : casos) {
    plataforma::AcumuladorRoda a;
    std::vector<int> obtidos;
    for (double d : c.deltas) obtidos.push_back(a.adicionar(d));
    EXPECT_EQ(obtidos, c.notches) << c.nome;
  }
}

}  // namespace

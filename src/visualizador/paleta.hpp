#pragma once
// The program's colours, for the panel's logic and the drawing kit alike, and the two forms the
// drawing interfaces of Windows take them in.
#include <cstdint>

namespace visualizador {

// Colours are 0xRRGGBB.
constexpr std::uint32_t corAzul = 0x004F80;        // primary buttons, focused field, links
constexpr std::uint32_t corAzulEscuro = 0x003A5F;  // pressed primary button and link
constexpr std::uint32_t corNoite = 0x0B1B2E;       // sidebar, titles, caption bar
constexpr std::uint32_t corCiano = 0x22C3EE;       // highlight button, brand sub-line
constexpr std::uint32_t corCianoClaro = 0x7FDBF5;  // pressed highlight button
constexpr std::uint32_t corGelo = 0xF3F7FA;        // content background
constexpr std::uint32_t corCinza = 0x5B6B7B;       // secondary text, labels, status
constexpr std::uint32_t corCinzaClaro = 0x9DB0C2;  // sidebar texts
constexpr std::uint32_t corLinha = 0xD9E2EA;       // card and field borders
constexpr std::uint32_t corBranco = 0xFFFFFF;      // card fill, text on dark surfaces
constexpr std::uint32_t corVerde = 0x2BB673;       // agent running
constexpr std::uint32_t corAmbar = 0xF5A524;       // agent not running
constexpr std::uint32_t corErro = 0xD64545;        // error status text
constexpr std::uint32_t corCianoFundo = 0xE8F8FD;  // strip offering to add this computer
constexpr std::uint32_t corCianoBorda = 0xBFE9F7;  // border of that strip

// Windows COLORREF 0x00BBGGRR of a colour.
constexpr std::uint32_t colorref(std::uint32_t cor) { return (cor & 0xFF) << 16 | (cor & 0xFF00) | (cor >> 16 & 0xFF); }
// ARGB of a shape's brush: always opaque.
constexpr std::uint32_t pincelGdip(std::uint32_t cor) { return 0xFF000000u | (cor & 0xFFFFFF); }

}  // namespace visualizador

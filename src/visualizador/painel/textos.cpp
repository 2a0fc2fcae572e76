// The fields' text, the web site and opening a web page.
#include <string_view>

#include "base/unicode.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

std::string painel::lerTexto(Controle h) const { return std::string(lerSegredo(h).ver()); }

base::Segredo painel::lerSegredo(Controle h) const {
  const base::Segredo bruto = hwnd->texto(h);
  std::u16string u = base::paraUtf16(bruto.ver());
  if (auto nul = u.find(u'\0'); nul != std::u16string::npos) u.resize(nul);
  if (u.size() > maximoTextoCampo) {
    u.resize(maximoTextoCampo);
    // A pair cut in half would come back as a replacement character: leave it out whole.
    if (char16_t ultimo = u.back(); ultimo >= 0xD800 && ultimo <= 0xDBFF) u.pop_back();
  }
  base::Segredo r = base::deUtf16(u);
  base::apagar(u);
  return r;
}

void painel::definirTexto(Controle h, const std::string& texto) {
  std::string t;
  if (texto.find('\0') == std::string::npos) {
    t.reserve(texto.size());
    for (char c : texto) {
      if (c == '\n') t += '\r';
      t += c;
    }
  }
  hwnd->definirTexto(h, t);
}

std::string painel::site() const {
  std::string s = resposta.Site;
  while (!s.empty() && s.back() == '/') s.pop_back();
  // An address of slashes alone is as good as none.
  return s.empty() ? sitePadrao : s;
}

void painel::abrirEndereco(const std::string& endereco) {
  const std::string_view e = endereco;
  if (!e.starts_with("https://") && !e.starts_with("http://")) return;
  if (dep.abrirPagina) dep.abrirPagina(endereco);
}

}  // namespace visualizador

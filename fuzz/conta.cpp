// Replies of the account service as a hostile or broken server may send them: any text gives a
// reply or an error, never a crash or an escaped exception, and a reply read is exactly what its
// members say (written back out and read again, it is the same reply).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json.hpp"
#include "base/unicode.hpp"
#include "conta/conta.hpp"

namespace {

base::Json comoJson(const conta::Resposta& r) {
  base::Json j = base::Json::object();
  j["token"] = r.Token;
  j["email"] = r.Email;
  j["segredo"] = r.Segredo;
  j["site"] = r.Site;
  j["dispositivos"] = base::Json::array();
  for (const auto& d : r.Dispositivos)
    j["dispositivos"].push_back({{"id", d.ID}, {"nome", d.Nome}, {"online", d.Online}, {"visto", d.Visto}});
  return j;
}

bool iguais(const conta::Resposta& a, const conta::Resposta& b) {
  if (a.Token != b.Token || a.Email != b.Email || a.Segredo != b.Segredo || a.Site != b.Site) return false;
  if (a.Dispositivos.size() != b.Dispositivos.size()) return false;
  for (std::size_t i = 0; i < a.Dispositivos.size(); ++i) {
    const auto &x = a.Dispositivos[i], &y = b.Dispositivos[i];
    if (x.ID != y.ID || x.Nome != y.Nome || x.Online != y.Online || x.Visto != y.Visto) return false;
  }
  return true;
}

bool valido(const conta::Resposta& r) {
  bool ok =
      base::utf8Valido(r.Token) && base::utf8Valido(r.Email) && base::utf8Valido(r.Segredo) && base::utf8Valido(r.Site);
  for (const auto& d : r.Dispositivos) ok = ok && base::utf8Valido(d.ID) && base::utf8Valido(d.Nome);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
  auto r = conta::lerResposta(texto);
  if (!r) {
    if (r.error().texto.empty()) __builtin_trap();
    return 0;
  }
  // Invalid UTF-8 in a member is replaced when written, so only valid texts must come back equal.
  const std::string escrito = base::escreverJson(comoJson(*r));
  if (escrito.empty()) __builtin_trap();
  auto de_novo = conta::lerResposta(escrito);
  if (!de_novo) __builtin_trap();
  if (base::escreverJson(comoJson(*de_novo)) != escrito) __builtin_trap();
  if (valido(*r) && !iguais(*r, *de_novo)) __builtin_trap();
  return 0;
}

// What strangers send our server first: agents' hellos, viewers' hellos and account requests,
// one after another against one account store. Anything gives an acceptance or a refusal with a
// text, never a crash; an accepted ID is one the server may put in logs and texts; and every
// account reply is one the viewer can read.
// Input: records separated by NUL bytes, the first byte of each choosing the kind. In account
// requests "$T" stands for the last token the service gave and "$L" for a valid login proof, so
// that sessions can go on past signing in.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "conta/conta.hpp"
#include "servidor/banco.hpp"
#include "servidor/contas.hpp"
#include "servidor/ola.hpp"

namespace {

void trocar(std::string& s, std::string_view de, const std::string& por) {
  for (std::size_t p = 0; (p = s.find(de, p)) != std::string::npos; p += por.size()) s.replace(p, de.size(), por);
}

void idValido(const std::string& id) {
  if (id.empty() || id.size() > 64) __builtin_trap();
  for (unsigned char c : id)
    if (c < 0x20 || c == 0x7f) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  auto banco = servidor::Banco::abrir(":memory:");
  if (!banco) __builtin_trap();
  std::set<std::string> online;
  servidor::ServicoContas contas(
      **banco, "https://exemplo", std::chrono::seconds(3600),
      [&](const std::string& id) { return online.count(id) != 0; },
      [&](const std::string& id) { return online.count(id) ? std::optional<std::string>("w1") : std::nullopt; });
  std::string token;
  const std::string login(64, 'a');

  const std::string_view tudo(reinterpret_cast<const char*>(dados), tamanho);
  for (std::size_t ini = 0; ini < tudo.size();) {
    std::size_t fim = tudo.find('\0', ini);
    if (fim == std::string_view::npos) fim = tudo.size();
    std::string_view registro = tudo.substr(ini, fim - ini);
    ini = fim + 1;
    if (registro.empty()) continue;
    const char tipo = registro[0];
    const base::Visao corpo(reinterpret_cast<const std::uint8_t*>(registro.data()) + 1, registro.size() - 1);
    if (tipo == 'A') {
      if (auto o = servidor::lerOlaAgente(corpo)) {
        idValido(o->id);
        if (!servidor::idAceitavel(o->id)) __builtin_trap();
        online.insert(o->id);
      }
    } else if (tipo == 'V') {
      if (auto id = servidor::lerOlaVisualizador(corpo)) {
        idValido(*id);
        if (id->find('\n') != std::string::npos || base::texto(corpo).rfind(*id, 0) != 0) __builtin_trap();
      }
    } else {
      std::string pedido = base::texto(corpo);
      trocar(pedido, "$T", token);
      trocar(pedido, "$L", login);
      auto r = contas.atender(pedido);
      if (!r) {
        if (r.error().texto.empty()) __builtin_trap();
        continue;
      }
      auto j = base::lerJson(*r);
      if (!j || !j->is_object()) __builtin_trap();
      auto lida = conta::lerResposta(*r);
      if (!lida) __builtin_trap();
      if (!lida->Token.empty()) token = lida->Token;
    }
  }
  return 0;
}

#include "ola.hpp"

#include "base/json.hpp"

namespace servidor {

bool idAceitavel(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::optional<OlaAgente> lerOlaAgente(base::Visao dados) {
  auto j = base::lerJson(base::texto(dados));
  if (!j || !j->is_object()) return std::nullopt;
  OlaAgente o{base::textoDe(*j, "id"), base::textoDe(*j, "segredo"), base::textoDe(*j, "chave"),
              base::textoDe(*j, "maquina")};
  if (!idAceitavel(o.id) || o.maquina.size() > 64) return std::nullopt;
  return o;
}

std::optional<std::string> lerOlaVisualizador(base::Visao dados) {
  std::string texto = base::texto(dados);
  std::string id = texto.substr(0, texto.find('\n'));
  if (!idAceitavel(id)) return std::nullopt;
  return id;
}

}  // namespace servidor

#include "visualizador/formatar.hpp"

namespace visualizador {

std::string formatarID(std::string_view id) {
  if (id.size() != 9) return std::string(id);
  std::string r;
  r.reserve(11);
  r.append(id.substr(0, 3)).append(" ").append(id.substr(3, 3)).append(" ").append(id.substr(6, 3));
  return r;
}

}  // namespace visualizador

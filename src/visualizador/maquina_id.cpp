#include "visualizador/maquina_id.hpp"

#include "plataforma/maquina.hpp"
#include "seguranca/seguranca.hpp"

namespace visualizador {

std::string maquinaID() { return seguranca::hashMaquina(plataforma::guidMaquina()); }

}  // namespace visualizador

// Linux keeps the machine's identifier in files: systemd's, else D-Bus's older one.
#include "plataforma/maquina_sistema.hpp"

namespace plataforma::interno {

std::vector<std::string> arquivosMaquinaDoSistema() { return {"/etc/machine-id", "/var/lib/dbus/machine-id"}; }

std::string guidDoSistema() { return {}; }

}  // namespace plataforma::interno

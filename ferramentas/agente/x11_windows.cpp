#include "x11.hpp"

namespace agente {

namespace {
constexpr const char* soNoLinux = "a tela x11 só existe no Linux";
}

base::Resultado<std::unique_ptr<Captura>> abrirCaptura(const std::string&, int) { return base::falha(soNoLinux); }
base::Resultado<std::unique_ptr<Injetor>> abrirInjetor(const std::string&) { return base::falha(soNoLinux); }
base::Resultado<std::string> conferirDisplay(const std::string&) { return base::falha(soNoLinux); }

}  // namespace agente

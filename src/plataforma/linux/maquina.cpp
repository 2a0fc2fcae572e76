#include "plataforma/maquina.hpp"

#include <mutex>

#include "plataforma/arquivos.hpp"

namespace plataforma {
namespace {

// Room the registry value has on the other platform; a longer value is no GUID.
constexpr std::size_t tamanhoMaximoGuid = 256;

std::mutex muArquivos;
std::vector<std::string>& arquivos() {
  static std::vector<std::string> a = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
  return a;
}

bool soEspacos(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

std::vector<std::string> arquivosMaquina() {
  std::lock_guard trava(muArquivos);
  return arquivos();
}

void definirArquivosMaquina(std::vector<std::string> caminhos) {
  std::lock_guard trava(muArquivos);
  arquivos() = std::move(caminhos);
}

std::string guidMaquina() {
  for (const auto& caminho : arquivosMaquina()) {
    auto conteudo = lerArquivo(caminho, tamanhoMaximoGuid);
    if (!conteudo) continue;
    std::string texto = *conteudo;
    if (auto zero = texto.find('\0'); zero != std::string::npos) texto.resize(zero);
    if (!soEspacos(texto)) return texto;
  }
  return {};
}

}  // namespace plataforma

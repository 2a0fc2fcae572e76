// The machine GUID from files, which is where Linux keeps it and how a test plays another
// computer on either system; where the system keeps it elsewhere (Windows' registry), that is read
// when no file is named.
#include "plataforma/maquina.hpp"

#include <mutex>

#include "plataforma/arquivos.hpp"
#include "plataforma/maquina_sistema.hpp"

namespace plataforma {
namespace {

// Room the registry value has on Windows; a longer value is no GUID.
constexpr std::size_t tamanhoMaximoGuid = 256;

std::mutex muArquivos;
std::vector<std::string>& arquivos() {
  static std::vector<std::string> a = interno::arquivosMaquinaDoSistema();
  return a;
}

bool soEspacos(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// The first file that holds a value, up to its first zero byte.
std::string guidDeArquivos(const std::vector<std::string>& caminhos) {
  for (const auto& caminho : caminhos) {
    auto conteudo = lerArquivo(caminho, tamanhoMaximoGuid);
    if (!conteudo) continue;
    std::string texto = *conteudo;
    if (auto zero = texto.find('\0'); zero != std::string::npos) texto.resize(zero);
    if (!soEspacos(texto)) return texto;
  }
  return {};
}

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
  auto caminhos = arquivosMaquina();
  return caminhos.empty() ? interno::guidDoSistema() : guidDeArquivos(caminhos);
}

}  // namespace plataforma

#include "identidade.hpp"

#include <sys/stat.h>

#include "arquivos.hpp"
#include "base/log.hpp"

namespace servidor {

base::Resultado<rede::IdentidadeTLS> carregarIdentidade(const std::string& pastaDados) {
  const std::string certificado = pastaDados + "/certificado.pem";
  const std::string chave = pastaDados + "/chave.pem";
  struct stat st {};
  bool temCert = ::stat(certificado.c_str(), &st) == 0;
  bool temChave = ::stat(chave.c_str(), &st) == 0;
  if (temCert && temChave) {
    auto c = lerArquivo(certificado);
    if (!c) return base::falha(c.error());
    auto k = lerArquivo(chave);
    if (!k) return base::falha(k.error());
    rede::IdentidadeTLS id{*c, *k};
    if (auto der = rede::derDoCertificado(id.certificadoPem); !der)
      return base::falha("certificado inválido em " + certificado + ": " + der.error().texto);
    return id;
  }
  if (temCert != temChave)
    // Replacing only one half would change the certificate the viewers have pinned.
    return base::falha("só metade da identidade existe em " + pastaDados + "; apague ou restaure o par");
  auto nova = rede::gerarIdentidade("servidor");
  if (!nova) return base::falha(nova.error());
  if (auto r = gravarPrivado(chave, nova->chavePem); !r) return base::falha(r.error());
  if (auto r = gravarPrivado(certificado, nova->certificadoPem); !r) return base::falha(r.error());
  base::registrar("certificado novo criado em " + certificado);
  return *nova;
}

}  // namespace servidor

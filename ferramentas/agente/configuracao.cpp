#include "configuracao.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/descritor.hpp"
#include "base/errno.hpp"
#include "base/json.hpp"
#include "seguranca/seguranca.hpp"

namespace agente {
namespace {

// Letters and digits that cannot be mistaken for one another when read aloud or typed.
constexpr std::string_view alfabetoSenha = "abcdefghjkmnpqrstuvwxyz23456789";
constexpr std::size_t tamanhoSenha = 8;

std::string idNovo() {
  auto r = seguranca::Desafio();
  std::uint64_t n = 0;
  for (int i = 0; i < 8; ++i) n = (n << 8) | r[i];
  // Nine digits with no leading zero, so that the ID survives being read as a number.
  return std::to_string(100000000 + n % 900000000);
}

std::string senhaNova() {
  std::string s;
  while (s.size() < tamanhoSenha) {
    auto r = seguranca::Desafio();
    for (auto b : r) {
      // Rejection keeps every letter equally likely.
      if (b >= 256 - 256 % alfabetoSenha.size()) continue;
      s += alfabetoSenha[b % alfabetoSenha.size()];
      if (s.size() == tamanhoSenha) break;
    }
  }
  return s;
}

[[nodiscard]] base::Resultado<base::Json> lerObjeto(const std::string& caminho, bool& existe) {
  std::ifstream f(caminho, std::ios::binary);
  existe = bool(f);
  if (!f) return base::Json::object();
  std::ostringstream s;
  s << f.rdbuf();
  if (s.str().find_first_not_of(" \t\r\n") == std::string::npos) return base::Json::object();
  auto j = base::lerJson(s.str());
  if (!j) return base::falha(caminho + ": " + j.error().texto);
  if (!j->is_object()) return base::falha(caminho + ": não é um objeto JSON");
  return *j;
}

Configuracao deObjeto(const base::Json& j) {
  Configuracao c;
  c.id = base::textoDe(j, "id");
  c.senha = base::textoDe(j, "senha");
  c.servidor = base::textoDe(j, "servidor");
  c.impressaoServidor = base::textoDe(j, "impressao_servidor");
  c.conta = base::textoDe(j, "conta");
  c.chaveConta = base::textoDe(j, "chave_conta");
  c.segredo = base::textoDe(j, "segredo");
  return c;
}

[[nodiscard]] base::Vazio gravar(const std::string& caminho, const std::string& conteudo) {
  std::string tmp = caminho + ".tmp";
  base::Descritor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.valido()) return base::falha("open " + tmp + ": " + base::textoErrno(errno));
  bool ok = ::write(fd.get(), conteudo.data(), conteudo.size()) == static_cast<ssize_t>(conteudo.size());
  ok = ::fsync(fd.get()) == 0 && ok;
  fd.fechar();
  if (!ok || ::rename(tmp.c_str(), caminho.c_str()) != 0) {
    std::string e = base::textoErrno(errno);
    ::unlink(tmp.c_str());
    return base::falha("write " + caminho + ": " + e);
  }
  return {};
}

}  // namespace

std::string pastaDoPrograma() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  if (base.empty()) return "";
  return base + "/TavelQuimora";
}

base::Resultado<Configuracao> lerConfiguracao(const std::string& caminho) {
  bool existe = false;
  auto j = lerObjeto(caminho, existe);
  if (!j) return base::falha(j.error());
  return deObjeto(*j);
}

base::Resultado<Configuracao> prepararConfiguracao(const std::string& caminho) {
  auto barra = caminho.rfind('/');
  if (barra != std::string::npos && barra > 0) {
    std::string pasta = caminho.substr(0, barra);
    for (std::size_t p = 1; p <= pasta.size(); ++p) {
      if (p != pasta.size() && pasta[p] != '/') continue;
      std::string parte = pasta.substr(0, p);
      if (::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST)
        return base::falha("mkdir " + parte + ": " + base::textoErrno(errno));
    }
  }
  bool existe = false;
  auto j = lerObjeto(caminho, existe);
  if (!j) return base::falha(j.error());
  bool mudou = !existe;
  if (base::textoDe(*j, "id").empty()) {
    (*j)["id"] = idNovo();
    mudou = true;
  }
  if (base::textoDe(*j, "senha").empty()) {
    (*j)["senha"] = senhaNova();
    mudou = true;
  }
  if (mudou)
    if (auto r = gravar(caminho, base::escreverJson(*j, 2)); !r) return base::falha(r.error());
  return deObjeto(*j);
}

}  // namespace agente

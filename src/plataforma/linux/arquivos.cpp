#include "plataforma/arquivos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "base/descritor.hpp"
#include "base/errno.hpp"
#include "base/log.hpp"

namespace plataforma {
namespace {

base::Erro erroSistema(const std::string& op, const std::string& caminho, int codigo) {
  return base::Erro(op + " " + caminho + ": " + base::textoErrno(codigo));
}

std::string pastaDe(const std::string& caminho) {
  auto barra = caminho.find_last_of('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : caminho.substr(0, barra);
}

// Creates `pasta` and its missing parents with mode 0700; folders already there are left as they
// are (the parents are the user's own business).
base::Vazio criarPastas(const std::string& pasta) {
  struct stat st {};
  if (::stat(pasta.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return base::falha(erroSistema("mkdir", pasta, ENOTDIR));
  }
  if (auto pai = pastaDe(pasta); pai != pasta && pai != "/" && pai != ".") {
    if (auto r = criarPastas(pai); !r) return r;
  }
  if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return base::falha(erroSistema("mkdir", pasta, errno));
  return {};
}

// A refusal of what is at a settings file's name, logged once per text: the panel looks at its
// files every few seconds, and one line says it all.
void registrarUmaVez(const std::string& texto) {
  static std::mutex mu;
  static std::set<std::string> ditos;
  std::lock_guard t(mu);
  if (ditos.insert(texto).second) base::registrar(texto);
}

std::string textoModo(mode_t modo) {
  char texto[8];
  std::snprintf(texto, sizeof texto, "%04o", static_cast<unsigned>(modo & 07777));
  return texto;
}

// The folder as confiavel() wants it: a folder, not a link, of this user, closed to writers other
// than its owner.
base::Vazio pastaConfiavel(const std::string& pasta) {
  struct stat st {};
  if (::lstat(pasta.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return base::falha(erroSistema("stat", pasta, errno));
  }
  if (!S_ISDIR(st.st_mode))
    return base::falha("a pasta " + pasta + " não é uma pasta comum; seus arquivos não são usados");
  if (st.st_uid != ::geteuid())
    return base::falha("a pasta " + pasta + " pertence a outro usuário (uid " + std::to_string(st.st_uid) +
                       "); seus arquivos não são usados: apague-a ou devolva-a com chown");
  if (st.st_mode & 022)
    return base::falha("a pasta " + pasta + " pode ser alterada por outros usuários (modo " + textoModo(st.st_mode) +
                       "); seus arquivos não são usados: confira-os e restrinja a pasta com chmod 700 " + pasta);
  return {};
}

// The file as confiavel() wants it, from its status.
base::Vazio arquivoConfiavel(const std::string& caminho, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return base::falha(caminho + " não é um arquivo comum; ele não é usado: apague-o");
  if (st.st_uid != ::geteuid())
    return base::falha(caminho + " pertence a outro usuário (uid " + std::to_string(st.st_uid) +
                       "); ele não é usado: apague-o");
  if (st.st_mode & 022)
    return base::falha(caminho + " pode ser alterado por outros usuários (modo " + textoModo(st.st_mode) +
                       "); ele não é usado: confira-o e restrinja-o com chmod 600 " + caminho);
  return {};
}

// Opens for reading without waiting: a FIFO at the name would otherwise block the open until a
// writer came, and its reads after that.
base::Resultado<base::Descritor> abrirParaLer(const std::string& caminho, struct stat& st) {
  base::Descritor fd(::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valido()) return base::falha(erroSistema("open", caminho, errno));
  if (::fstat(fd.get(), &st) != 0) return base::falha(erroSistema("stat", caminho, errno));
  if (!S_ISREG(st.st_mode)) {
    std::string texto = "read " + caminho + ": não é um arquivo comum; ele não foi lido";
    registrarUmaVez(texto);
    return base::falha(std::move(texto));
  }
  return fd;
}

base::Resultado<std::string> lerAberto(const std::string& caminho, const base::Descritor& fd, std::size_t limite) {
  std::string conteudo;
  char bloco[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), bloco, sizeof bloco);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::falha(erroSistema("read", caminho, errno));
    }
    if (n == 0) break;
    if (conteudo.size() + static_cast<std::size_t>(n) > limite)
      return base::falha("read " + caminho + ": file too large");
    conteudo.append(bloco, static_cast<std::size_t>(n));
  }
  return conteudo;
}

bool processoVivo(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporary copies of `caminho` that writers killed mid-write left: "<name>.tmp<pid>-<n>"
// of a process that is gone. A live writer's copy is its own business.
void limparRestos(const std::string& pasta, const std::string& caminho) {
  const auto barra = caminho.find_last_of('/');
  const std::string prefixo = (barra == std::string::npos ? caminho : caminho.substr(barra + 1)) + ".tmp";
  std::unique_ptr<DIR, decltype(&::closedir)> d(::opendir(pasta.c_str()), &::closedir);
  if (!d) return;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view nome(e->d_name);
    if (!nome.starts_with(prefixo)) continue;
    const std::string_view resto = nome.substr(prefixo.size());
    const auto hifen = resto.find('-');
    if (hifen == 0 || hifen == std::string_view::npos || hifen + 1 == resto.size() ||
        resto.find_first_not_of("0123456789-") != std::string_view::npos ||
        resto.find('-', hifen + 1) != std::string_view::npos || hifen > 9)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(resto.substr(0, hifen))));
    if (pid <= 0 || pid == ::getpid() || processoVivo(pid)) continue;
    ::unlinkat(::dirfd(d.get()), e->d_name, 0);
  }
}

}  // namespace

base::Resultado<std::string> lerArquivo(const std::string& caminho, std::size_t limite) {
  struct stat st {};
  auto fd = abrirParaLer(caminho, st);
  if (!fd) return base::falha(fd.error());
  return lerAberto(caminho, *fd, limite);
}

base::Vazio confiavel(const std::string& caminho) {
  if (auto r = pastaConfiavel(pastaDe(caminho)); !r) return r;
  struct stat st {};
  if (::lstat(caminho.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return base::falha(erroSistema("stat", caminho, errno));
  }
  return arquivoConfiavel(caminho, st);
}

base::Resultado<std::string> lerArquivoPrivado(const std::string& caminho, std::size_t limite) {
  auto recusar = [](base::Erro e) {
    registrarUmaVez(e.texto);
    return base::falha(std::move(e));
  };
  if (auto r = pastaConfiavel(pastaDe(caminho)); !r) return recusar(r.error());
  struct stat st {};
  auto fd = abrirParaLer(caminho, st);
  if (!fd) return base::falha(fd.error());
  // What was opened, not what the name held a moment before.
  if (auto r = arquivoConfiavel(caminho, st); !r) return recusar(r.error());
  return lerAberto(caminho, *fd, limite);
}

Trava::~Trava() {
  if (h_ >= 0) ::close(static_cast<int>(h_));
}
Trava::Trava(Trava&& o) noexcept : h_(std::exchange(o.h_, -1)) {}
Trava& Trava::operator=(Trava&& o) noexcept {
  if (this != &o) {
    if (h_ >= 0) ::close(static_cast<int>(h_));
    h_ = std::exchange(o.h_, -1);
  }
  return *this;
}

base::Resultado<Trava> travar(const std::string& caminho, std::chrono::milliseconds prazo) {
  // flock, not fcntl: its lock belongs to this open file, so two threads of one process exclude
  // each other as two processes do, and closing another descriptor of the file does not drop it.
  base::Descritor fd(::open(caminho.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valido()) return base::falha(erroSistema("open", caminho, errno));
  const auto limite = std::chrono::steady_clock::now() + prazo;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) return base::falha(erroSistema("flock", caminho, errno));
    if (std::chrono::steady_clock::now() >= limite)
      return base::falha("flock " + caminho + ": outro processo não a soltou em " + std::to_string(prazo.count()) +
                         " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Trava t;
  t.h_ = fd.soltar();
  return t;
}

base::Vazio criarPastaPrivada(const std::string& pasta) {
  if (pasta.empty()) return base::falha("mkdir: empty path");
  if (auto r = criarPastas(pasta); !r) return r;
  // lstat: a symbolic link in the folder's place could lead anywhere.
  struct stat st {};
  if (::lstat(pasta.c_str(), &st) != 0) return base::falha(erroSistema("stat", pasta, errno));
  if (!S_ISDIR(st.st_mode)) return base::falha("a pasta " + pasta + " não é uma pasta comum; ela foi recusada");
  if (st.st_uid != ::geteuid())
    return base::falha("a pasta " + pasta + " pertence a outro usuário (uid " + std::to_string(st.st_uid) +
                       "); ela foi recusada");
  if ((st.st_mode & 077) == 0) return {};
  char modo[8];
  std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  // The user's own folder opened to others (made by mkdir, by a package, by an earlier version)
  // is closed here, as the user would close it: refusing it would silently lose every pin and
  // login kept there. AT_SYMLINK_NOFOLLOW: a link put in its place meanwhile is not followed.
  // Checked again afterwards, since some file systems take the call and keep their own modes.
  struct stat depois {};
  if (::fchmodat(AT_FDCWD, pasta.c_str(), 0700, AT_SYMLINK_NOFOLLOW) != 0 || ::lstat(pasta.c_str(), &depois) != 0 ||
      !S_ISDIR(depois.st_mode) || (depois.st_mode & 07777) != 0700)
    return base::falha("a pasta " + pasta + " pode ser lida por outros usuários (modo " + modo +
                       "); ela foi recusada: restrinja-a com chmod 700 " + pasta);
  base::registrar("a pasta " + pasta + " podia ser lida por outros usuários (modo " + modo +
                  "); agora só o dono a abre (modo 0700)");
  return {};
}

base::Vazio sincronizarPasta(const std::string& pasta) {
  base::Descritor dir(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valido() || ::fsync(dir.get()) != 0) return base::falha(erroSistema("fsync", pasta, errno));
  return {};
}

base::Resultado<std::string> guardarDeLado(const std::string& caminho) {
  std::string guardado = caminho + ".danificado";
  struct stat st {};
  for (int n = 1; ::lstat(guardado.c_str(), &st) == 0; ++n) guardado = caminho + ".danificado." + std::to_string(n);
  if (::rename(caminho.c_str(), guardado.c_str()) != 0) return base::falha(erroSistema("rename", caminho, errno));
  return guardado;
}

base::Vazio escreverPrivado(const std::string& caminho, std::string_view conteudo, Pasta tipo) {
  if (caminho.empty()) return base::falha("open: empty path");
  auto pasta = pastaDe(caminho);
  if (tipo != Pasta::existente) {
    if (auto r = tipo == Pasta::privada ? criarPastaPrivada(pasta) : criarPastas(pasta); !r) return r;
  }

  limparRestos(pasta, caminho);
  std::random_device aleatorio;
  std::string temporario = caminho + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(aleatorio());
  // A new name of our own: nothing planted there (a link, a file of someone else) is written through.
  base::Descritor fd(::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valido()) return base::falha(erroSistema("open", caminho, errno));
  // The mode given to open() passes through the umask; make it exactly owner read and write.
  ::fchmod(fd.get(), 0600);
  auto desistir = [&](const char* op, int codigo) {
    ::unlink(temporario.c_str());
    return base::falha(erroSistema(op, caminho, codigo));
  };
  std::size_t feito = 0;
  while (feito < conteudo.size()) {
    ssize_t n = ::write(fd.get(), conteudo.data() + feito, conteudo.size() - feito);
    if (n < 0) {
      if (errno == EINTR) continue;
      return desistir("write", errno);
    }
    feito += static_cast<std::size_t>(n);
  }
  // On disk before it takes the old file's place: a crash right after the rename must not leave
  // an empty file where the settings were.
  if (::fsync(fd.get()) != 0) return desistir("fsync", errno);
  if (fd.fechar() != 0) return desistir("close", errno);
  if (::rename(temporario.c_str(), caminho.c_str()) != 0) return desistir("rename", errno);
  // And the rename itself on disk.
  return sincronizarPasta(pasta);
}

base::Vazio criarPrivadoUmaVez(const std::string& caminho, std::string_view conteudo, Pasta tipo) {
  std::random_device aleatorio;
  const std::string temporario = caminho + ".nova" + std::to_string(::getpid()) + "-" + std::to_string(aleatorio());
  if (auto r = escreverPrivado(temporario, conteudo, tipo); !r) return r;
  const int ligou = ::link(temporario.c_str(), caminho.c_str()) == 0 ? 0 : errno;
  ::unlink(temporario.c_str());
  if (ligou != 0 && ligou != EEXIST) return base::falha(erroSistema("link", caminho, ligou));
  return sincronizarPasta(pastaDe(caminho));
}

bool existe(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0;
}

void apagarArquivo(const std::string& caminho) { (void)::unlink(caminho.c_str()); }

}  // namespace plataforma

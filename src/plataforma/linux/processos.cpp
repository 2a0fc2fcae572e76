#include "plataforma/processos.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "plataforma/arquivos.hpp"

namespace plataforma {
namespace {

bool iguaisSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view nomeBase(std::string_view caminho) {
  auto barra = caminho.find_last_of('/');
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

// The real user of a process, from the "Uid:" line of its status; none when it cannot be read
// (the process has just ended).
std::optional<uid_t> donoDe(const std::string& pasta) {
  auto status = lerArquivo(pasta + "/status", 1 << 16);
  if (!status) return std::nullopt;
  constexpr std::string_view rotulo = "\nUid:";
  const auto onde = ("\n" + *status).find(rotulo);
  if (onde == std::string::npos) return std::nullopt;
  const char* inicio = status->c_str() + onde + rotulo.size() - 1;
  char* fim = nullptr;
  errno = 0;
  const unsigned long uid = std::strtoul(inicio, &fim, 10);
  if (fim == inicio || errno != 0) return std::nullopt;
  return static_cast<uid_t>(uid);
}

}  // namespace

bool processoRodando(std::string_view nome) {
  if (nome.empty()) return false;
  struct FecharDir {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, FecharDir> proc(opendir("/proc"));
  if (!proc) return false;
  while (dirent* e = readdir(proc.get())) {
    std::string_view pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string pasta = "/proc/" + std::string(pid);
    // Another user's agent serves that user's sessions, not this one's: this computer's access
    // is on only when an agent runs as the user who sees the panel.
    if (donoDe(pasta) != ::getuid()) continue;
    // comm holds at most 15 bytes of the name; the executable's link, where we may read it, has
    // the whole name.
    if (auto comm = lerArquivo(pasta + "/comm", 64)) {
      std::string_view c = *comm;
      if (!c.empty() && c.back() == '\n') c.remove_suffix(1);
      if (iguaisSemCaixa(c, nome)) return true;
    }
    char alvo[4096];
    ssize_t n = ::readlink((pasta + "/exe").c_str(), alvo, sizeof alvo - 1);
    if (n > 0) {
      std::string_view exe(alvo, static_cast<std::size_t>(n));
      // A replaced executable reads "path (deleted)"; it still runs under that name.
      constexpr std::string_view apagado = " (deleted)";
      if (exe.ends_with(apagado)) exe.remove_suffix(apagado.size());
      if (iguaisSemCaixa(nomeBase(exe), nome)) return true;
    }
  }
  return false;
}

}  // namespace plataforma

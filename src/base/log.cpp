#include "base/log.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace base {

void registrar(const std::string& mensagem) {
  static std::mutex mu;
  std::time_t agora = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &agora);
#else
  localtime_r(&agora, &local);
#endif
  char quando[32];
  std::strftime(quando, sizeof quando, "%Y/%m/%d %H:%M:%S", &local);
  std::string linha = std::string(quando) + " " + mensagem;
  if (linha.empty() || linha.back() != '\n') linha += '\n';
  std::lock_guard trava(mu);
  std::fwrite(linha.data(), 1, linha.size(), stderr);
  std::fflush(stderr);
}

}  // namespace base

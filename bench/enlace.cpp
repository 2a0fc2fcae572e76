// The emulated link of bench/enlace.sh: joins two TUN devices, each in its own network namespace,
// and carries every IP packet from one to the other after a fixed delay, dropping a share of them
// each way, until it is stopped (SIGINT or SIGTERM). A queue of more than `fila` packets one way
// drops the newest, like a router's buffer.
//   bench_enlace NS_A TUN_A NS_B TUN_B ATRASO_MS PERDA [SEMENTE]
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

volatile std::sig_atomic_t parar = 0;

// The TUN device `nome` of namespace `ns`, opened from inside it; -1 on failure (printed).
int abrirTun(const std::string& ns, const std::string& nome) {
  const std::string caminho = "/run/netns/" + ns;
  int nsfd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (nsfd < 0 || ::setns(nsfd, CLONE_NEWNET) != 0) {
    std::perror(caminho.c_str());
    return -1;
  }
  ::close(nsfd);
  int fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::perror("/dev/net/tun");
    return -1;
  }
  ifreq ifr{};
  ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(ifr.ifr_name, nome.c_str(), IFNAMSIZ - 1);
  if (::ioctl(fd, TUNSETIFF, &ifr) != 0) {
    std::perror(("TUNSETIFF " + nome).c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Pacote {
  Relogio::time_point quando;
  std::vector<unsigned char> dados;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "uso: %s NS_A TUN_A NS_B TUN_B ATRASO_MS PERDA [SEMENTE]\n", argv[0]);
    return 2;
  }
  const auto atraso = std::chrono::microseconds(std::llround(std::atof(argv[5]) * 1000));
  const double perda = std::atof(argv[6]);
  std::mt19937_64 aleatorio(argc > 7 ? std::strtoull(argv[7], nullptr, 10) : 1);
  std::bernoulli_distribution cai(perda);
  constexpr std::size_t fila = 100'000;
  int fd[2] = {abrirTun(argv[1], argv[2]), abrirTun(argv[3], argv[4])};
  if (fd[0] < 0 || fd[1] < 0) return 1;
  std::signal(SIGINT, [](int) { parar = 1; });
  std::signal(SIGTERM, [](int) { parar = 1; });
  std::deque<Pacote> indo[2];  // indo[i]: read from fd[i], to be written to the other
  std::vector<Pacote> livres;  // buffers of packets gone, for the next ones
  std::vector<unsigned char> lido(65536);
  unsigned long long passaram = 0, caidos = 0, transbordos = 0;
  while (!parar) {
    auto agora = Relogio::now();
    for (int i = 0; i < 2; ++i)
      while (!indo[i].empty() && indo[i].front().quando <= agora) {
        auto& p = indo[i].front();
        [[maybe_unused]] auto r = ::write(fd[1 - i], p.dados.data(), p.dados.size());
        ++passaram;
        livres.push_back(std::move(p));
        indo[i].pop_front();
      }
    timespec espera{0, 50'000'000};
    for (int i = 0; i < 2; ++i)
      if (!indo[i].empty()) {
        auto falta = std::chrono::duration_cast<std::chrono::nanoseconds>(indo[i].front().quando - agora).count();
        if (falta < espera.tv_sec * 1'000'000'000LL + espera.tv_nsec)
          espera = {falta / 1'000'000'000, falta % 1'000'000'000};
      }
    pollfd pf[2] = {{fd[0], POLLIN, 0}, {fd[1], POLLIN, 0}};
    if (::ppoll(pf, 2, &espera, nullptr) <= 0) continue;
    agora = Relogio::now();
    for (int i = 0; i < 2; ++i) {
      if (!(pf[i].revents & POLLIN)) continue;
      for (;;) {
        auto n = ::read(fd[i], lido.data(), lido.size());
        if (n <= 0) break;
        if (cai(aleatorio)) {
          ++caidos;
          continue;
        }
        if (indo[i].size() >= fila) {
          ++transbordos;
          continue;
        }
        Pacote p;
        if (!livres.empty()) {
          p = std::move(livres.back());
          livres.pop_back();
        }
        p.dados.assign(lido.begin(), lido.begin() + n);
        p.quando = agora + atraso;
        indo[i].push_back(std::move(p));
      }
    }
  }
  std::fprintf(stderr, "enlace: %llu pacotes passaram, %llu caíram, %llu transbordaram\n", passaram, caidos,
               transbordos);
  return 0;
}

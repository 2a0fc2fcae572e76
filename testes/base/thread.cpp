// A thread the system will not give is an error value, not an exception that ends the program.
#include "base/thread.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Caps the address space just above what the process uses and starts a thread; exits 0 with the
// error's text on stderr when the start was refused as an error value.
[[noreturn]] void iniciarSemEspaco() {
  long paginas = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &paginas) != 1) paginas = 0;
    std::fclose(f);
  }
  if (paginas == 0) std::_Exit(3);
  const rlim_t usado = static_cast<rlim_t>(paginas) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  const rlimit limite{usado + (1 << 20), usado + (1 << 20)};
  if (::setrlimit(RLIMIT_AS, &limite) != 0) std::_Exit(4);
  auto t = base::iniciarThread([] { return std::thread([] {}); });
  if (t) {
    t->join();
    std::_Exit(1);
  }
  std::fputs(t.error().texto.c_str(), stderr);
  std::_Exit(0);
}

TEST(IniciarThread, InicioNormalDevolveAThread) {
  int visto = 0;
  auto t = base::iniciarThread([&] { return std::thread([&] { visto = 1; }); });
  ASSERT_TRUE(t);
  t->join();
  EXPECT_EQ(visto, 1);
}

// A real refusal: with the address space capped just above what the process uses, there is no
// room for a new thread's stack and pthread_create fails. Run in a child, which the cap would
// otherwise outlive.
TEST(IniciarThread, SemMemoriaParaAPilhaEUmErro) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than any cap would leave";
#else
  // A fresh process: a forked one could reuse the stack glibc keeps from an ended thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(iniciarSemEspaco(), testing::ExitedWithCode(0), "^thread: resource temporarily unavailable$");
#endif
}

}  // namespace

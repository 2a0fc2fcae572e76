// The one errno-to-text helper: the words callers match on, whatever the C library says, and
// the lower-case first letter for the rest.
#include "base/errno.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TextoErrno, PalavrasConvencionaisEmMinusculas) {
  struct Caso {
    int codigo;
    const char* texto;
  } casos[] = {
      {ECONNREFUSED, "connection refused"},
      {ECONNRESET, "connection reset by peer"},
      {EPIPE, "broken pipe"},
      {ETIMEDOUT, "connection timed out"},
      {EADDRINUSE, "address already in use"},
      {EACCES, "permission denied"},
      {ENOENT, "no such file or directory"},
      {EMFILE, "too many open files"},
      {ENOTDIR, "not a directory"},
      {EEXIST, "file exists"},
      {EISDIR, "is a directory"},
  };
  for (const auto& c : casos) EXPECT_EQ(base::textoErrno(c.codigo), c.texto) << c.codigo;
}

TEST(TextoErrno, CodigoDesconhecidoAindaTemTexto) {
  const std::string t = base::textoErrno(99999);
  ASSERT_FALSE(t.empty());
  EXPECT_FALSE(t[0] >= 'A' && t[0] <= 'Z') << t;
  EXPECT_NE(t.find("99999"), std::string::npos) << t;
}

// Each thread gets its own text: nothing is shared between calls.
TEST(TextoErrno, ThreadsAoMesmoTempo) {
  const int codigos[] = {ENOTDIR, EISDIR, EEXIST, EROFS};
  std::vector<std::string> esperado;
  for (int c : codigos) esperado.push_back(base::textoErrno(c));
  std::vector<int> erros(std::size(codigos), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(codigos); ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 2000; ++k)
        if (base::textoErrno(codigos[i]) != esperado[i]) ++erros[i];
    });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < erros.size(); ++i) EXPECT_EQ(erros[i], 0) << esperado[i];
}

}  // namespace

// The one descriptor owner: exactly one close, at the right moment, and none after soltar().
#include "base/descritor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace {

bool aberto(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A pipe whose ends nobody owns yet.
struct Cano {
  int ler = -1, escrever = -1;
  Cano() {
    int c[2];
    if (::pipe2(c, O_CLOEXEC) == 0) ler = c[0], escrever = c[1];
  }
};

TEST(Descritor, FechaNoDestrutor) {
  Cano c;
  ASSERT_TRUE(aberto(c.ler));
  { base::Descritor d(c.ler); }
  EXPECT_FALSE(aberto(c.ler));
  ::close(c.escrever);
}

TEST(Descritor, SoltarEntregaSemFechar) {
  Cano c;
  int solto = -1;
  {
    base::Descritor d(c.ler);
    solto = d.soltar();
    EXPECT_FALSE(d.valido());
    EXPECT_EQ(d.get(), -1);
  }
  EXPECT_EQ(solto, c.ler);
  EXPECT_TRUE(aberto(c.ler));
  ::close(c.ler);
  ::close(c.escrever);
}

TEST(Descritor, MoverPassaADonoSemFecharDuasVezes) {
  Cano c;
  base::Descritor a(c.ler);
  base::Descritor b(std::move(a));
  EXPECT_FALSE(a.valido());
  EXPECT_EQ(b.get(), c.ler);
  // Assigning over an owner closes what it held before taking the new one.
  base::Descritor e(c.escrever);
  b = std::move(e);
  EXPECT_FALSE(aberto(c.ler));
  EXPECT_EQ(b.get(), c.escrever);
  EXPECT_TRUE(aberto(c.escrever));
  base::Descritor& mesmo = b;
  b = std::move(mesmo);  // onto itself: keeps the descriptor
  EXPECT_TRUE(aberto(c.escrever));
}

TEST(Descritor, FecharCedoDevolveOResultadoEUmaVezSo) {
  Cano c;
  base::Descritor d(c.ler);
  EXPECT_EQ(d.fechar(), 0);
  EXPECT_FALSE(aberto(c.ler));
  EXPECT_FALSE(d.valido());
  // The number may be handed out again at once; the owner must not close it a second time.
  Cano outro;
  EXPECT_EQ(d.fechar(), 0);
  EXPECT_TRUE(aberto(outro.ler));
  EXPECT_TRUE(aberto(outro.escrever));
  ::close(outro.ler);
  ::close(outro.escrever);
  ::close(c.escrever);
}

TEST(Descritor, VazioNaoFechaNada) {
  base::Descritor d;
  EXPECT_FALSE(d.valido());
  EXPECT_EQ(d.fechar(), 0);
  base::Descritor invalido(-1);
  EXPECT_FALSE(invalido.valido());
}

}  // namespace

// A link that dies under established TLS streams (link_morto.sh builds two network namespaces
// joined by a veth pair and, once the streams are up, drops every packet). A reader and a writer
// blocked on a dialled stream must end with an error, not wait out the kernel's retransmissions
// (about 15 minutes). This binary also plays each side inside the namespaces, chosen by
// LINK_MORTO_PAPEL before any test runs.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "comum/identidade.hpp"
#include "comum/rede_nat.hpp"
#include "protocolo/mensagem.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"

namespace {

using namespace std::chrono_literals;

// Short enough for a test; production dials with VigiaTCP{} (about 30 s).
constexpr rede::VigiaTCP vigiaCurta{1s, 1s, 2, 3000ms};
constexpr auto limiteDoTeste = 120s;  // far below the kernel's own limit, far above either setting

// Accepts TLS streams, greets each, then reads it until it fails. Killed by the script.
int servidor(const std::string& endereco) {
  auto o = rede::ouvir(endereco);
  if (!o) return std::fprintf(stderr, "servidor: %s\n", o.error().texto.c_str()), 1;
  std::vector<std::jthread> leitores;
  for (;;) {
    auto c = (*o)->aceitar();
    if (!c) std::_Exit(1);  // the readers' threads stay blocked
    leitores.emplace_back([c = std::move(*c)]() mutable {
      auto t = rede::servidorTLS(std::move(c), testes::identidadeTeste());
      if (!t || !protocolo::Escrever(**t, 1, base::visao("ola"))) return;
      while (protocolo::Ler(**t)) {
      }
    });
  }
}

base::Resultado<std::unique_ptr<rede::FluxoTLS>> conectar(const std::string& endereco, bool padrao) {
  // The server may still be starting in its namespace.
  for (int i = 0;; ++i) {
    base::Resultado<std::unique_ptr<rede::FluxoTLS>> t = base::falha("");
    if (padrao) {
      t = rede::discarTLS(endereco, {}, 10s);  // as a session dials its relay
    } else {
      auto c = rede::discar(endereco, 10s, vigiaCurta);
      if (c)
        t = rede::clienteTLS(std::move(*c), {});
      else
        t = base::falha(c.error());
    }
    if (t || i == 50) return t;
    std::this_thread::sleep_for(100ms);
  }
}

struct Fim {
  base::Erro erro;
  double segundos = 0;  // after the cut
};

// Dials two streams: on the first a reader and a writer block (data in flight), on the second
// only a reader (an idle link). Says "pronto", waits for "cortado" on standard input, then for
// every one of them to fail.
int cliente(const std::string& endereco, bool padrao) {
  auto ativo = conectar(endereco, padrao);
  if (!ativo) return std::fprintf(stderr, "cliente: %s\n", ativo.error().texto.c_str()), 1;
  auto ocioso = conectar(endereco, padrao);
  if (!ocioso) return std::fprintf(stderr, "cliente: %s\n", ocioso.error().texto.c_str()), 1;
  for (auto* t : {&*ativo, &*ocioso})
    if (auto m = protocolo::Ler(**t); !m) return std::fprintf(stderr, "cliente: %s\n", m.error().texto.c_str()), 1;

  std::promise<rede::Instante> corte;
  auto quando = corte.get_future().share();
  auto medir = [quando](base::Erro e) {
    auto s = std::chrono::duration<double>(rede::Relogio::now() - quando.get()).count();
    return Fim{std::move(e), s};
  };
  auto ler = [&medir](rede::Fluxo& f) {
    for (;;)
      if (auto m = protocolo::Ler(f); !m) return medir(m.error());
  };
  const base::Bytes bloco(64 * 1024, 0x33);
  auto escrever = [&] {
    for (;;)
      if (auto r = protocolo::Escrever(**ativo, 2, bloco); !r) return medir(r.error());
  };
  auto leitorAtivo = std::async(std::launch::async, ler, std::ref(**ativo));
  auto escritor = std::async(std::launch::async, escrever);
  auto leitorOcioso = std::async(std::launch::async, ler, std::ref(**ocioso));

  std::printf("pronto\n");
  std::fflush(stdout);
  char linha[64];
  if (!std::fgets(linha, sizeof linha, stdin)) return std::fprintf(stderr, "cliente: sem corte\n"), 1;
  corte.set_value(rede::Relogio::now());

  int r = 0;
  const std::pair<const char*, std::future<Fim>*> esperados[] = {
      {"leitor com dados em voo", &leitorAtivo}, {"escritor", &escritor}, {"leitor ocioso", &leitorOcioso}};
  for (auto& [nome, f] : esperados) {
    if (f->wait_until(quando.get() + limiteDoTeste) != std::future_status::ready) {
      std::fprintf(stderr, "%s: ainda bloqueado depois de %llds\n", nome,
                   static_cast<long long>(limiteDoTeste.count()));
      std::fflush(nullptr);
      std::_Exit(1);  // the blocked threads cannot be joined
    }
    auto fim = f->get();
    // A deadline would prove nothing (none is set), and a clean end is what a dead link must not look like.
    bool aceito = !fim.erro.e(base::TipoErro::Fim) && !fim.erro.e(base::TipoErro::Prazo);
    std::fprintf(stderr, "%s: \"%s\" %.1fs depois do corte%s\n", nome, fim.erro.texto.c_str(), fim.segundos,
                 aceito ? "" : " (não é um erro de ligação perdida)");
    if (!aceito) r = 1;
  }
  std::fflush(nullptr);
  std::_Exit(r);  // the streams' peers are gone; closing them would wait to say goodbye
}

[[maybe_unused]] const int papel = [] {
  const char* p = std::getenv("LINK_MORTO_PAPEL");
  if (!p) return 0;
  const char* e = std::getenv("LINK_MORTO_ENDERECO");
  const char* v = std::getenv("LINK_MORTO_VIGIA");
  std::string papel = p, endereco = e ? e : "";
  bool padrao = v && std::string(v) == "padrao";
  int r = papel == "servidor" ? servidor(endereco) : cliente(endereco, padrao);
  std::fflush(nullptr);
  std::_Exit(r);
}();

TEST(LinkMorto, FluxosBloqueadosTerminamComErro) {
  auto r = testes::rodarScript(std::string(PASTA_FONTES) + "/testes/rede/link_morto.sh", {testes::executavelAtual()});
  if (r.status == 77) GTEST_SKIP() << testes::motivoDoPulo(r);
  EXPECT_EQ(r.status, 0) << r.texto;
  std::cout << r.texto << "\n";
}

}  // namespace

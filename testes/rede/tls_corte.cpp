// A connection that ends beneath TLS without close_notify: between records it passes for an end,
// inside a record it is a truncation, and a frame left in two is never a clean end.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "apoio/par_fluxos.hpp"
#include "comum/identidade.hpp"
#include "protocolo/mensagem.hpp"
#include "rede/tls.hpp"

using namespace std::chrono_literals;

namespace {

using base::TipoErro;

// The server's side beneath TLS: passes everything until told to hold, then keeps each write
// (one per record here) so that the test sends whichever prefix it likes and then cuts.
struct Retidos {
  std::mutex mu;
  bool retendo = false;
  std::vector<base::Bytes> escritas;
};

class Retentor final : public rede::Fluxo {
 public:
  Retentor(rede::Fluxo& baixo, std::shared_ptr<Retidos> r) : baixo_(baixo), r_(std::move(r)) {}
  base::Resultado<std::size_t> ler(std::span<std::uint8_t> d) override { return baixo_.ler(d); }
  base::Resultado<std::size_t> escrever(base::Visao d) override {
    std::lock_guard l(r_->mu);
    if (!r_->retendo) return baixo_.escrever(d);
    r_->escritas.emplace_back(d.begin(), d.end());
    return d.size();
  }
  void fechar() override {}  // the test closes the stream beneath itself
  void definirPrazo(rede::Instante t) override { baixo_.definirPrazo(t); }
  void definirPrazoLeitura(rede::Instante t) override { baixo_.definirPrazoLeitura(t); }
  void definirPrazoEscrita(rede::Instante t) override { baixo_.definirPrazoEscrita(t); }
  std::string enderecoLocal() const override { return baixo_.enderecoLocal(); }
  std::string enderecoRemoto() const override { return baixo_.enderecoRemoto(); }

 private:
  rede::Fluxo& baixo_;
  std::shared_ptr<Retidos> r_;
};

TEST(TLSCorte, FimSemCloseNotify) {
  // What the server writes: a frame (one record), a frame spread over two records, or goodbye.
  enum Passo { QuadroA, QuadroBEmDoisRegistros, AvisoDeFim };
  const struct {
    const char* nome;
    std::vector<Passo> passos;
    std::size_t registrosInteiros;  // records that get through whole
    std::size_t bytesDoSeguinte;    // then this many bytes of the next one, then the cut
    std::size_t quadrosLidos;
    const char* erro;
    TipoErro tipo;
  } casos[] = {
      {"corte entre quadros", {QuadroA, QuadroA}, 2, 0, 2, "EOF", TipoErro::Fim},
      {"corte no meio do registro de um quadro",
       {QuadroA, QuadroA},
       1,
       20,
       1,
       "unexpected EOF",
       TipoErro::FimInesperado},
      {"corte no cabecalho do registro", {QuadroA}, 0, 3, 0, "unexpected EOF", TipoErro::FimInesperado},
      {"corte entre registros de um mesmo quadro",
       {QuadroA, QuadroBEmDoisRegistros},
       2,
       0,
       1,
       "unexpected EOF",
       TipoErro::FimInesperado},
      {"close_notify depois do quadro", {QuadroA, AvisoDeFim}, 2, 0, 1, "EOF", TipoErro::Fim},
  };
  const std::string a = "quadro A";
  base::Bytes b(5 + 3000, 'b');
  b[0] = 9, b[1] = 0, b[2] = 0, b[3] = 3000 >> 8, b[4] = 3000 & 0xff;  // a frame header, written by hand
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto [cliente, servidor] = testes::parDeFluxos();
    auto retidos = std::make_shared<Retidos>();
    auto aperto = std::async(std::launch::async, [&, &cru = *servidor] {
      return rede::servidorTLS(std::make_unique<Retentor>(cru, retidos), testes::identidadeTeste());
    });
    auto tc = rede::clienteTLS(std::move(cliente), {});
    auto ts = aperto.get();
    ASSERT_TRUE(tc) << tc.error().texto;
    ASSERT_TRUE(ts) << ts.error().texto;
    {
      std::lock_guard l(retidos->mu);
      retidos->retendo = true;
    }
    for (Passo p : c.passos) {
      switch (p) {
        case QuadroA:
          ASSERT_TRUE(protocolo::Escrever(**ts, 7, base::visao(a)));
          break;
        case QuadroBEmDoisRegistros:
          ASSERT_TRUE((*ts)->escrever(base::Visao(b.data(), 1000)));
          ASSERT_TRUE((*ts)->escrever(base::Visao(b.data() + 1000, b.size() - 1000)));
          break;
        case AvisoDeFim:
          (*ts)->fechar();
          break;
      }
    }
    const auto escritas = retidos->escritas;
    ASSERT_GE(escritas.size(), c.registrosInteiros + (c.bytesDoSeguinte > 0 ? 1 : 0));
    base::Bytes enviar;
    for (std::size_t i = 0; i < c.registrosInteiros; ++i)
      enviar.insert(enviar.end(), escritas[i].begin(), escritas[i].end());
    if (c.bytesDoSeguinte > 0) {
      const auto& seguinte = escritas[c.registrosInteiros];
      ASSERT_LT(c.bytesDoSeguinte, seguinte.size());
      enviar.insert(enviar.end(), seguinte.begin(), seguinte.begin() + static_cast<long>(c.bytesDoSeguinte));
    }
    ASSERT_TRUE(servidor->escrever(enviar));
    servidor->fechar();  // the connection ends beneath TLS

    std::size_t lidos = 0;
    base::Erro fim;
    for (;;) {
      auto m = protocolo::Ler(**tc);
      if (!m) {
        fim = m.error();
        break;
      }
      EXPECT_EQ(base::texto(m->dados), a);
      ++lidos;
    }
    EXPECT_EQ(lidos, c.quadrosLidos);
    EXPECT_EQ(fim.texto, c.erro);
    EXPECT_EQ(fim.tipo, c.tipo);
  }
}

}  // namespace

// Viewer and agent behind two address-translating routers in network namespaces (nat.sh builds
// them). This binary also plays each part inside them, chosen by DIRETO_NAT_PAPEL before any
// test runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "apoio.hpp"
#include "base/endereco.hpp"
#include "comum/rede_nat.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string tokenNat = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
constexpr std::size_t volumeNat = 4u << 20;

// Pairs registrations by token; answers each with the other side's public address, then its
// local ones.
int servidor(const std::string& endereco) {
  auto partes = base::separarHostPorta(endereco);
  if (!partes) return std::fprintf(stderr, "servidor: %s\n", partes.error().texto.c_str()), 1;
  auto porta = std::stoi(partes->second);
  auto s = rede::SocketUDP::abrir(std::uint16_t(porta));
  if (!s) return std::fprintf(stderr, "servidor: %s\n", s.error().texto.c_str()), 1;
  std::map<std::pair<direto::TokenSessao, std::uint8_t>, std::string> vistos;
  std::uint8_t buf[direto::tamanhoBuffer];
  auto fim = rede::Relogio::now() + 60s;
  while (rede::Relogio::now() < fim) {
    (*s)->definirPrazoLeitura(fim);
    rede::EnderecoUDP de;
    auto n = (*s)->receber(buf, de);
    if (!n) continue;
    auto d = direto::Ler(base::Visao(buf, *n));
    if (!d || d->tipo != direto::PacoteRegistro || d->corpo.empty()) continue;
    direto::TokenSessao t;
    std::copy(d->token.begin(), d->token.end(), t.begin());
    const std::uint8_t papel = d->corpo[0];
    std::string lista = de.texto();
    if (d->corpo.size() > 1) lista += "\n" + base::texto(d->corpo.subspan(1));
    vistos[{t, papel}] = lista;
    auto outro = vistos.find({t, papel == direto::PapelVisualizador ? direto::PapelAgente : direto::PapelVisualizador});
    if (outro != vistos.end()) (void)(*s)->enviar(direto::montar(direto::PacotePar, t, base::visao(outro->second)), de);
  }
  return 0;
}

// Finds the other side, then the viewer sends volumeNat bytes and the agent answers their SHA-256.
int lado(std::uint8_t papel, const std::string& srv) {
  auto c = direto::Encontrar(srv, tokenNat, papel, 10s);
  if (!c) return std::fprintf(stderr, "%c: %s\n", papel, c.error().texto.c_str()), 1;
  std::fprintf(stderr, "%c: direto com %s\n", papel, (*c)->enderecoRemoto().c_str());
  (*c)->definirPrazoLeitura(rede::Relogio::now() + 60s);
  base::Bytes dados(volumeNat);
  std::uint64_t semente = 11;
  teste::preencher(dados, semente);
  teste::Sha256 h;
  h.por(dados);
  const std::string esperado = h.fim();
  if (papel == direto::PapelVisualizador) {
    if (!(*c)->escrever(dados)) return 1;
    base::Bytes resumo(64);
    if (auto r = rede::lerCompleto(**c, resumo); !r) return std::fprintf(stderr, "V: %s\n", r.error().texto.c_str()), 1;
    if (base::texto(resumo) != esperado) return std::fprintf(stderr, "V: resumo diferente\n"), 1;
  } else {
    base::Bytes recebido(volumeNat);
    if (auto r = rede::lerCompleto(**c, recebido); !r)
      return std::fprintf(stderr, "A: %s\n", r.error().texto.c_str()), 1;
    teste::Sha256 hr;
    hr.por(recebido);
    if (!(*c)->escrever(base::visao(hr.fim()))) return 1;
    // Wait for the viewer's end, so that the answer is not cut by our own close.
    std::uint8_t x[1];
    (void)(*c)->ler(x);
  }
  (*c)->fechar();
  return 0;
}

// Runs before main when this binary was started as one of the parts.
[[maybe_unused]] const int papelNat = [] {
  const char* p = std::getenv("DIRETO_NAT_PAPEL");
  if (!p) return 0;
  const char* srv = std::getenv("DIRETO_NAT_SERVIDOR");
  std::string papel = p, endereco = srv ? srv : "";
  int r = papel == "servidor" ? servidor(endereco)
                              : lado(papel == "A" ? direto::PapelAgente : direto::PapelVisualizador, endereco);
  std::fflush(nullptr);
  std::_Exit(r);
}();

TEST(DiretoNat, LadosAtrasDeTradutoresSeEncontram) {
  auto r = testes::rodarScript(std::string(PASTA_FONTES) + "/testes/direto/nat.sh", {testes::executavelAtual()});
  if (r.status == 77) GTEST_SKIP() << testes::motivoDoPulo(r);
  EXPECT_EQ(r.status, 0) << r.texto;
}

}  // namespace

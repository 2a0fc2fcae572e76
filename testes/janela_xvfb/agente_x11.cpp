// The agent serving a real X display (-tela x11) end to end: an X server running xterm, our
// servidor and agente on loopback, and the viewer: headless (-teste) for the picture, and its
// session window on a second X server for the input, driven with real X input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "comum/janelas_gtk.hpp"
#include "comum/xvfb.hpp"
#include "protocolo/mensagens.hpp"
#include "seguranca/seguranca.hpp"
#include "sessao/visualizador.hpp"
#include "tela.hpp"
#include "visualizador/janelas/sessao/janela.hpp"
#include "visualizador/janelas/sessao/posicao.hpp"

namespace {

using namespace std::chrono_literals;
using testes::Copia;
using testes::copiar;

// The agent's display: small, so that frames stay cheap, with an xterm larger than the screen
// (no window manager: the keyboard follows the pointer, which is always over the terminal).
constexpr int larguraRemota = 640, alturaRemota = 400;

struct TelaRemota {
  testes::Xvfb x{larguraRemota, alturaRemota};
  testes::PastaTemp pasta;
  testes::Processo terminal;

  // `comando`: what the terminal runs instead of a shell; empty: a shell in `pasta`.
  explicit TelaRemota(const std::vector<std::string>& comando = {}) {
    std::vector<std::string> args{
        "-C",  pasta.caminho(), "DISPLAY=" + x.display(), "SHELL=/bin/sh", "PS1=$ ", "xterm", "-geometry", "120x50+0+0",
        "-fn", "fixed"};
    if (!comando.empty()) {
      args.push_back("-e");
      args.insert(args.end(), comando.begin(), comando.end());
    }
    terminal = testes::Processo("/usr/bin/env", args, {}, pasta / "xterm.log");
    if (!testes::esperarAte([&] { return !janela().empty() || !terminal.vivo(); }) || !terminal.vivo())
      throw std::runtime_error("xterm não abriu:\n" + testes::lerArquivo(pasta / "xterm.log"));
  }
  std::string janela() const {
    auto s = x.rodar({"xdotool", "search", "--onlyvisible", "--class", "xterm"});
    return s.status == 0 ? s.texto.substr(0, s.texto.find('\n')) : std::string();
  }
  Copia captura(const std::string& nome) const {
    const std::string arquivo = pasta / nome;
    x.rodar({"import", "-window", "root", "png:" + arquivo});
    return testes::copiaDoPNG(arquivo);
  }
  std::vector<int> ponteiro() const { return testes::numeros(x.rodar({"xdotool", "getmouselocation"}).texto); }
};

std::vector<std::string> argsAgente(const TelaRemota& t) {
  return {"-tela", "x11", "-display", t.x.display(), "-qps", "20"};
}

// Mean difference per channel, 0 to 255; -1 when the sizes differ.
double diferencaMedia(const Copia& a, const Copia& b) {
  if (a.largura != b.largura || a.altura != b.altura || a.bgra.empty()) return -1;
  double soma = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.bgra.size(); ++i) {
    if (i % 4 == 3) continue;
    soma += std::abs(int(a.bgra[i]) - int(b.bgra[i]));
    ++n;
  }
  return soma / double(n);
}

TEST(AgenteX11, PrimeiroQuadroMostraOTerminal) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "import", "xterm"}); !f.empty())
    GTEST_SKIP() << "faltam " << f;
  // A terminal full of text whose last line keeps changing, so that frames keep coming.
  TelaRemota tela({"sh", "-c", "seq 1000; while :; do date +%s%N; sleep 0.1; done"});
  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), argsAgente(tela));
  EXPECT_NE(ag.textoLog().find("servindo a tela do display " + tela.x.display() + " 640x400"), std::string::npos)
      << ag.textoLog();
  testes::Usuario u;
  auto r = u.rodar({"-servidor", srv.endereco(), "-id", ag.id(), "-teste", u.arquivo("q.png"), "-sem-direto"},
                   {{"TAVELQUIMORA_SENHA", ag.senha()}});
  ASSERT_EQ(r.status, 0) << r.log << "\n--- agente\n" << ag.textoLog();
  EXPECT_NE(r.log.find("primeiro quadro: 640x400"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("5 quadros recebidos"), std::string::npos) << r.log;

  const Copia recebida = testes::copiaDoPNG(u.arquivo("q.png"));
  const Copia tirada = tela.captura("tela.png");
  const double d = diferencaMedia(recebida, tirada);
  EXPECT_GE(d, 0) << recebida.largura << "x" << recebida.altura << " e " << tirada.largura << "x" << tirada.altura;
  EXPECT_LT(d, 6) << "a imagem recebida difere da tela (" << u.arquivo("q.png") << ")";
  // The terminal is there: a white page with dark text, not an empty screen.
  std::size_t claros = 0, escuros = 0;
  for (std::size_t i = 0; i + 3 < recebida.bgra.size(); i += 4) {
    const int v = recebida.bgra[i] + recebida.bgra[i + 1] + recebida.bgra[i + 2];
    claros += v > 600;
    escuros += v < 150;
  }
  EXPECT_GT(claros, recebida.bgra.size() / 4 / 2);
  EXPECT_GT(escuros, std::size_t(1000));
}

TEST(AgenteX11, JanelaDaSessaoDigitaClicaERola) {
  if (auto f = testes::faltamProgramas({"Xvfb", "xdotool", "import", "xterm"}); !f.empty())
    GTEST_SKIP() << "faltam " << f;
  TelaRemota tela;
  testes::Xvfb local(1600, 1000);
  testes::PastaTemp casa;
  ::setenv("DISPLAY", local.display().c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 0);
  ::setenv("HOME", (casa / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (casa / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (casa / "dados").c_str(), 1);

  testes::ServidorTeste srv;
  testes::AgenteTeste ag(srv.endereco(), argsAgente(tela));
  const std::string id = ag.id(), senha = ag.senha();
  auto sessao = visualizador::abrir(srv.endereco(), id, [id, senha] { return seguranca::Chave(senha, id); },
                                    protocolo::ModoSenhaComputador, {.semDireto = true});
  ASSERT_TRUE(sessao) << sessao.error().texto;
  visualizador::quadro q;

  std::thread piloto([&] {
    struct Fecha {
      ~Fecha() { testes::fecharJanelas(); }
    } fecha;
    std::string janela;
    ASSERT_TRUE(testes::esperarAte([&] { return !(janela = local.janelaVisivel("^Tavel Quimora - x11")).empty(); }));
    ASSERT_TRUE(testes::esperarAte([&] { return copiar(q).largura == larguraRemota; })) << "nenhum quadro chegou";
    const int cl = visualizador::larguraJanela, ca = visualizador::alturaJanela;

    // A click at the middle of the window lands at the middle of the remote screen.
    local.rodar({"xdotool", "windowfocus", "--sync", janela});
    local.rodar(
        {"xdotool", "mousemove", "--window", janela, std::to_string(cl / 2), std::to_string(ca / 2), "click", "1"});
    std::vector<int> p;
    EXPECT_TRUE(testes::esperarAte([&] {
      p = tela.ponteiro();
      return p.size() >= 2 && std::abs(p[0] - larguraRemota / 2) <= 1 && std::abs(p[1] - alturaRemota / 2) <= 1;
    })) << (p.size() >= 2 ? std::to_string(p[0]) + "," + std::to_string(p[1]) : "sem posição");

    // Typed in the window, run by the remote shell.
    local.rodar({"xdotool", "type", "--delay", "40", "echo ok > saida"});
    local.rodar({"xdotool", "key", "Return"});
    const std::string saida = tela.pasta / "saida";
    EXPECT_TRUE(testes::esperarAte([&] { return testes::lerArquivo(saida) == "ok\n"; }, 20s))
        << "\"" << testes::lerArquivo(saida) << "\"\n"
        << ag.textoLog();

    // The wheel scrolls the terminal back: the remote screen changes, and the picture with it.
    local.rodar({"xdotool", "type", "--delay", "20", "seq 300"});
    local.rodar({"xdotool", "key", "Return"});
    std::this_thread::sleep_for(1500ms);  // the output settles
    const Copia antes = tela.captura("antes.png");
    for (int i = 0; i < 3; ++i) local.rodar({"xdotool", "click", "4"});
    Copia depois;
    EXPECT_TRUE(testes::esperarAte([&] { return diferencaMedia(depois = tela.captura("depois.png"), antes) > 1; }))
        << "a roda não rolou o terminal";
    EXPECT_TRUE(testes::esperarAte([&] { return diferencaMedia(copiar(q), depois) < 8; }))
        << "o quadro não acompanhou a tela";
  });

  const int r = visualizador::janela(**sessao, q, "Tavel Quimora - x11");
  piloto.join();
  EXPECT_EQ(r, 0);
}

}  // namespace

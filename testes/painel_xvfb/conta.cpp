// The panel's account and agent actions end to end: our server, our agents, the real executable
// with our agent installed beside it, a user at the keyboard and mouse.
#include <cstdio>
#include <set>

#include "bancada.hpp"
#include "base/hex.hpp"
#include "seguranca/seguranca.hpp"

namespace {

using namespace testes;

class ContaXvfb : public BancadaPainel {
 public:
  // The viewer as installed: a folder of its own with the agent's executable beside it.
  std::string instalar() {
    const std::string programa = pasta / "programa";
    std::filesystem::create_directories(programa);
    const std::string exe = windows() ? ".exe" : "";
    std::filesystem::copy_file(windows() ? testes::pastaWindows() + "/src/visualizador.exe" : BINARIO_VISUALIZADOR,
                               programa + "/visualizador" + exe);
    std::filesystem::copy_file(windows() ? testes::pastaWindows() + "/ferramentas/agente.exe" : BINARIO_AGENTE,
                               programa + "/agente" + exe);
    // This computer's agent, once turned on, reports to our server.
    testes::gravarArquivo(pasta / "config/TavelQuimora/agente.json", "{\"servidor\": \"" + srv->endereco() + "\"}");
    return programa + "/visualizador" + exe;
  }
  ~ContaXvfb() override {
    if (!rundll32.empty())
      std::filesystem::copy_file(pasta / "rundll32.original", rundll32,
                                 std::filesystem::copy_options::overwrite_existing);
    // The agent turned on from the panel runs detached: stop it, and under Wine take it out of the
    // sign-in programs of the prefix, which the next tests share.
    if (windows()) {
      (void)testes::rodarWine({"taskkill", "/f", "/im", "agente.exe"}, pasta.caminho(), x->display());
      (void)testes::rodarWine({"reg", "delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v",
                               "TavelQuimoraAgente", "/f"},
                              pasta.caminho(), x->display());
      return;
    }
    auto t = testes::lerArquivo(pasta / "config/TavelQuimora/agente.trava");
    if (!t.empty()) ::kill(std::stoi(t), SIGKILL);
  }

  void digitar(const std::string& t) { x->rodar({"xdotool", "type", "--delay", "15", t}); }
  void tecla(const std::string& t) { x->rodar({"xdotool", "key", t}); }
  std::string sessao() { return x->janelaVisivel("^Tavel Quimora - computador 2 \\("); }
  // The list row (0 or 1) that offers Connect: its button is blue (beside its caption).
  int linhaComBotao() {
    auto img = captura();
    if (!img) return -1;
    for (int i = 0; i < 2; ++i)
      if (cor(*img, n(293) + n(494) - n(16) - n(96) + n(4), n(98) + i * n(64) + n(32)) == corAzul) return i;
    return -1;
  }
  std::string tudo() { return testes::lerArquivo(log()) + srv->textoLog(); }

  // What opens web pages for the panel, replaced by a stand-in that records how it was started:
  // on Linux xdg-open found first in the PATH, under Wine the system's rundll32.exe (given back
  // when the test ends). The panel's environment names the record.
  std::string registrarPaginas() {
    const std::string registro = pasta / "paginas.txt";
    if (windows()) {
      rundll32 = testes::pastaWindows() + "/wine/drive_c/windows/system32/rundll32.exe";
      std::filesystem::copy_file(rundll32, pasta / "rundll32.original",
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::copy_file(testes::pastaWindows() + "/testes/gravar_linha.exe", rundll32,
                                 std::filesystem::copy_options::overwrite_existing);
      extra["GRAVAR_LINHA"] = testes::caminhoWine(registro);
      // The stand-in, not Wine's own program of that name.
      extra["WINEDLLOVERRIDES"] = "mscoree,mshtml=;rundll32.exe=n";
    } else {
      std::filesystem::create_directories(pasta / "bin");
      testes::gravarArquivo(pasta / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$GRAVAR_LINHA\"\n");
      std::filesystem::permissions(pasta / "bin/xdg-open", std::filesystem::perms::owner_all);
      const char* path = std::getenv("PATH");
      extra["PATH"] = pasta / "bin" + ":" + (path ? path : "/usr/bin:/bin");
      extra["GRAVAR_LINHA"] = registro;
    }
    return registro;
  }
  std::string rundll32;
};

TEST_F(ContaXvfb, ContaEAcessoPeloPainel) {
  const std::string programa = instalar();
  const std::string paginas = registrarPaginas();
  abrirPainel(programa);
  ASSERT_TRUE(esperarTela("login")) << tudo();

  // "Ajuda" opens the help page through the system's opener.
  clicar(200, 511);
  EXPECT_TRUE(testes::esperarAte([&] {
    return testes::lerArquivo(paginas).find("https://www.tavelquimora.com.br/chamados") != std::string::npos;
  })) << testes::lerArquivo(paginas);
  if (windows()) {
    EXPECT_NE(testes::lerArquivo(paginas).find("url.dll,FileProtocolHandler"), std::string::npos);
  }

  // Create the account, typing in the e-mail field (the click on "Ajuda" may have taken the focus).
  clicar(540, 151);
  digitar(email);
  tecla("Tab");
  digitar(senhaConta);
  clicar(656, 269);
  ASSERT_TRUE(esperarTela("conta")) << tudo();
  EXPECT_TRUE(esperarStatus("Conta criada.", false, 488)) << tudo();

  // Turn this computer's access on: the sidebar's dot turns green within 5 s of the command.
  const auto clique = std::chrono::steady_clock::now();
  clicar(130, 225);
  EXPECT_TRUE(testes::esperarAte(
      [&] {
        auto img = captura();
        return img && cor(*img, n(30), n(276)) == corVerde;
      },
      30s))
      << tudo();
  // A figure for the record, not a limit: the Part waits 1.5 s after the command before it looks.
  std::printf(
      "acesso ligado e visto em %lld ms\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clique).count()));
  EXPECT_TRUE(esperarStatus(windows() ? "Acesso ligado. Ele volta sozinho quando o Windows iniciar."
                                      : "Acesso ligado. Ele volta sozinho quando você entrar no computador.",
                            false, 488));

  // Add it to the account: the strip offering it goes.
  auto img = captura();
  ASSERT_TRUE(img);
  EXPECT_EQ(cor(*img, n(300), n(110)), corCianoFundo) << "the strip";
  clicar(716, 116);
  EXPECT_TRUE(esperarStatus("Pronto: este computador está na sua lista.", false, 488)) << tudo();
  img = captura();
  ASSERT_TRUE(img);
  EXPECT_EQ(cor(*img, n(300), n(110)), corBranco) << "the strip is gone";

  // A second computer, on line, joins the account (as its owner would add it there).
  AgenteTeste outro(srv->endereco(), {"-largura", "320", "-altura", "200", "-qps", "5"});
  const std::string token = tokenDaConta();
  ASSERT_FALSE(token.empty());
  {
    conta::Pedido p;
    p.Acao = "vincular";
    p.Token = token;
    p.ID = outro.id();
    p.Nome = "computador 2";
    auto r = conta::Pedir(srv->endereco(), "", nullptr, p);
    ASSERT_TRUE(r) << r.error().texto;
    // What the panel on that computer writes for its agent when it links it.
    auto j = outro.config();
    j["conta"] = r->Email;
    j["segredo"] = r->Segredo;
    j["chave_conta"] = base::hex(seguranca::ChaveConta(senhaConta, email));
    testes::gravarArquivo(outro.caminhoConfig(), j.dump(2));
  }

  // Sign out, and in again with the keyboard: the list now holds both.
  clicar(728, 47);
  ASSERT_TRUE(esperarTela("login")) << tudo();
  EXPECT_TRUE(esperarStatus("Você saiu da conta neste computador.", false, 452));
  tecla("Tab");
  digitar(senhaConta);
  tecla("Return");
  ASSERT_TRUE(esperarTela("conta")) << tudo();
  int linha = -1;
  ASSERT_TRUE(testes::esperarAte([&] { return (linha = linhaComBotao()) >= 0; })) << tudo();

  // A double-click on its row opens a session window showing it; a click there reaches it.
  x->rodar({"xdotool", "mousemove", "--window", janela, std::to_string(n(293) + n(100)),
            std::to_string(n(98) + linha * n(64) + n(20))});
  x->rodar({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  std::string s;
  ASSERT_TRUE(testes::esperarAte([&] { return !(s = sessao()).empty(); }, 60s)) << tudo();
  // It shows the agent's desktop: a picture of many colours, not an empty window.
  EXPECT_TRUE(testes::esperarAte([&] {
    const std::string arquivo = pasta / "sessao.png";
    if (x->rodar({"import", "-window", s, "png:" + arquivo}).status != 0) return false;
    auto img = visualizador::decodificarPNG(base::visao(testes::lerArquivo(arquivo)));
    if (!img) return false;
    std::set<std::uint32_t> cores;
    for (int y = 0; y < img->altura(); y += 4)
      for (int xx = 0; xx < img->largura(); xx += 4) cores.insert(img->pixel(xx, y));
    return cores.size() > 20;
  })) << "a janela da sessão não mostra a tela do agente";
  if (!windows()) {
    EXPECT_EQ(x->classe(s), testes::classeDoPrograma) << "a janela da sessão";
  }
  ASSERT_TRUE(testes::repetirAte(
      [&] {
        x->rodar({"xdotool", "mousemove", "--window", s, "20", "20"});
        x->rodar({"xdotool", "click", "1"});
      },
      [&] {
        for (const auto& e : outro.entradas())
          if (e.value("tipo", "") == "mouse" && e.value("acao", 0) != 0) return true;
        return false;
      }))
      << outro.textoLog() << tudo();
  // Closed by its close box (its keys all go to the remote computer).
  ASSERT_TRUE(x->clicarFechar(s));
  ASSERT_TRUE(testes::esperarAte([&] { return sessao().empty(); })) << "a janela da sessão não fechou";

  // The row under the pointer stands out; once its menu goes with a click outside the panel, no
  // row does.
  x->rodar({"xdotool", "windowactivate", "--sync", janela});
  x->rodar({"xdotool", "mousemove", "--window", janela, std::to_string(n(293) + n(100)),
            std::to_string(n(98) + linha * n(64) + n(20))});
  auto destacada = [&] {
    auto img = captura();
    return img && cor(*img, n(293) + n(12), n(98) + linha * n(64) + n(50)) == corGelo;
  };
  EXPECT_TRUE(testes::esperarAte(destacada)) << "a linha sob o ponteiro não se destacou";
  // Wine's menus do not hear a click on another X client's window (the root's): there the menu
  // is only the step below.
  if (!windows()) {
    ASSERT_TRUE(testes::repetirAte(
        [&] {
          x->rodar({"xdotool", "click", "3"});
        },
        [&] { return menuAberto(); }))
        << "o menu da linha não abriu" << tudo();
    x->rodar({"xdotool", "mousemove", "5", "5", "click", "1"});
    EXPECT_TRUE(testes::esperarAte([&] { return !menuAberto(); })) << "o menu não fechou";
    EXPECT_TRUE(testes::esperarAte([&] { return !destacada(); })) << "a linha ficou destacada";
  }

  // Remove it through the row's menu, after saying yes.
  x->rodar({"xdotool", "windowactivate", "--sync", janela});
  x->rodar({"xdotool", "mousemove", "--window", janela, std::to_string(n(293) + n(100)),
            std::to_string(n(98) + linha * n(64) + n(20))});
  // Each key waits for what it is meant for: keys sent before the menu or the question is up would
  // land on the list.
  ASSERT_TRUE(testes::repetirAte(
      [&] {
        x->rodar({"xdotool", "click", "3"});
      },
      [&] { return menuAberto(); }))
      << "o menu da linha não abriu" << tudo();
  tecla("Down");
  tecla("Down");
  tecla("Return");
  std::string pergunta;
  ASSERT_TRUE(testes::esperarAte([&] { return !(pergunta = caixa()).empty(); })) << "a pergunta não veio" << tudo();
  if (!windows()) {
    EXPECT_EQ(x->classe(pergunta), testes::classeDoPrograma) << "a pergunta";
  }
  x->rodar({"xdotool", "windowactivate", "--sync", pergunta});
  tecla("Return");
  EXPECT_TRUE(esperarStatus("computador 2 saiu da lista.", false, 488)) << tudo();
  EXPECT_EQ(linhaComBotao(), -1);

  // The service stops answering: the refresh says so, and the panel still works.
  srv->parar();
  EXPECT_TRUE(esperarStatus("o servidor não respondeu. Tente de novo em instantes.", true, 488, 40s)) << tudo();

  // A new server in the settings, without a port (which takes the default one), signs out.
  clicar(84, 511);
  ASSERT_TRUE(esperarTela("config"));
  tecla("ctrl+a");
  digitar("127.0.0.1");
  tecla("Return");
  EXPECT_TRUE(esperarTela("login"));
  EXPECT_TRUE(esperarStatus("Servidor trocado. Entre na conta de novo.", false, 452));
  EXPECT_NE(testes::lerArquivo(pasta / "config/TavelQuimora/visualizador.json").find("\"127.0.0.1:7070\""),
            std::string::npos)
      << testes::lerArquivo(pasta / "config/TavelQuimora/visualizador.json");
  EXPECT_FALSE(std::filesystem::exists(pasta / "config/TavelQuimora/conta.json"));

  EXPECT_EQ(fechar(), 0) << tudo();
  // No secret in what the programs wrote.
  const std::string registros = tudo() + outro.textoLog();
  EXPECT_EQ(registros.find(senhaConta), std::string::npos);
  EXPECT_EQ(registros.find(outro.senha()), std::string::npos);
  EXPECT_EQ(registros.find(token), std::string::npos);
}

// The computer password reaches a started viewer through its environment, never its command line.
TEST_F(ContaXvfb, SenhaDoComputadorForaDaLinhaDeComando) {
  AgenteTeste ag(srv->endereco(), {"-largura", "320", "-altura", "200", "-qps", "5"});
  abrirPainel();
  ASSERT_TRUE(esperarTela("login")) << tudo();
  clicar(400, 395);
  digitar(ag.id());
  tecla("Tab");
  digitar(ag.senha());
  tecla("Return");
  std::string s;
  const std::string titulo =
      "^Tavel Quimora - " + ag.id().substr(0, 3) + " " + ag.id().substr(3, 3) + " " + ag.id().substr(6, 3) + " \\(";
  ASSERT_TRUE(testes::esperarAte(
      [&] {
        auto r = x->rodar({"xdotool", "search", "--onlyvisible", "--name", titulo});
        return r.status == 0;
      },
      60s))
      << tudo();
  int achados = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string linha = testes::lerArquivo(e.path() / "cmdline");
    if (linha.find(ag.id()) == std::string::npos || linha.find("-servidor") == std::string::npos) continue;
    ++achados;
    EXPECT_EQ(linha.find(ag.senha()), std::string::npos) << "a senha na linha de comando";
  }
  EXPECT_EQ(achados, 1);
  EXPECT_EQ(tudo().find(ag.senha()), std::string::npos);
}

}  // namespace

#pragma once
// A private X server for GUI tests and benchmarks: Xvfb on a display number nobody uses, and the
// X tools the tests drive it with (xdotool for input, ImageMagick's import for screenshots).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "plataforma/sistema.hpp"
#include "processos.hpp"

namespace testes {

// Numbers of a text such as "Geometry: 1280x760" or "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 4".
inline std::vector<int> numeros(const std::string& s) {
  std::vector<int> v;
  std::regex re("-?[0-9]+");
  for (auto i = std::sregex_iterator(s.begin(), s.end(), re); i != std::sregex_iterator(); ++i)
    v.push_back(std::stoi(i->str()));
  return v;
}

// The identity the installed desktop entry names (its file name and StartupWMClass), which every
// window of the Linux program carries: the desktop groups the running windows under its launcher.
inline const std::string classeDoPrograma = "WM_CLASS(STRING) = \"com.tavelquimora.Visualizador\", \"TavelQuimora\"\n";

// The programs a GUI test needs, found in PATH; empty when all are there, else the missing ones.
inline std::string faltamProgramas(const std::vector<std::string>& nomes) {
  std::string faltam;
  const char* path = std::getenv("PATH");
  for (const auto& n : nomes) {
    bool achou = false;
    std::string p = path ? path : "";
    for (std::size_t i = 0; !achou;) {
      auto j = p.find(':', i);
      std::string pasta = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
      if (!pasta.empty() && ::access((pasta + "/" + n).c_str(), X_OK) == 0) achou = true;
      if (j == std::string::npos) break;
      i = j + 1;
    }
    if (!achou) faltam += (faltam.empty() ? "" : ", ") + n;
  }
  return faltam;
}

class Xvfb {
 public:
  // Screen of largura × altura at 24 bits; throws when no server comes up. comGerenciador puts a
  // window manager (openbox) on it, as a user's desktop has one: frames, focus on new windows,
  // Alt+F4; throws when it does not come up either. configGerenciador: its rc.xml, when not the
  // system's.
  Xvfb(int largura, int altura, bool comGerenciador = false, std::string configGerenciador = "")
      : configGerenciador_(std::move(configGerenciador)) {
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
      const int n = 100 + (static_cast<int>(::getpid()) + tentativa * 37) % 800;
      if (ocupado(n)) continue;
      display_ = ":" + std::to_string(n);
      gravarArquivo(log(), "");
      p_ = Processo("/usr/bin/env",
                    {"Xvfb", display_, "-screen", "0", std::to_string(largura) + "x" + std::to_string(altura) + "x24",
                     "-nolisten", "tcp", "-noreset"},
                    {}, log());
      if (esperarAte([&] { return !p_.vivo() || responde(); }, 20s) && p_.vivo()) {
        if (comGerenciador) iniciarGerenciador();
        return;
      }
      p_.parar();
    }
    throw std::runtime_error("Xvfb não subiu:\n" + lerArquivo(log()));
  }
  const std::string& display() const { return display_; }

  // A display whose lock file names a live process. A server killed outright leaves its lock
  // behind; Xvfb takes such a display over by itself.
  static bool ocupado(int n) {
    const std::string trava = "/tmp/.X" + std::to_string(n) + "-lock";
    if (!std::filesystem::exists(trava)) return false;
    const std::string texto = lerArquivo(trava);
    const auto ini = texto.find_first_not_of(' ');
    if (ini == std::string::npos) return true;
    const int pid = std::atoi(texto.c_str() + ini);
    return pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH;
  }
  int pid() const { return p_.pid(); }

  // A top-level window's frame around its client area: left, right, top, bottom; empty when the
  // window manager has not said.
  std::vector<int> bordas(const std::string& janela) const {
    std::vector<int> b;
    esperarAte([&] {
      b = numeros(rodar({"xprop", "-id", janela, "_NET_FRAME_EXTENTS"}).texto);
      return b.size() == 4;
    });
    return b;
  }

  // A top-level window's client position and size on the screen: x, y, width, height.
  std::vector<int> cliente(const std::string& janela) const {
    auto g = numeros(rodar({"xdotool", "getwindowgeometry", janela}).texto);
    // "Window N / Position: X,Y (screen: 0) / Geometry: WxH", where this xdotool's position is
    // off by the frame's left and top extents.
    auto b = bordas(janela);
    if (g.size() < 6 || b.size() != 4) return {};
    return {g[1] - b[0], g[2] - b[2], g[4], g[5]};
  }

  // Presses the close box on a window's title bar, the right-most of openbox's buttons.
  bool clicarFechar(const std::string& janela) const {
    auto c = cliente(janela);
    auto b = bordas(janela);
    if (c.size() != 4 || b.size() != 4) return false;
    // Square buttons as high as the title bar less a few pixels of padding.
    const int px = c[0] + c[2] + b[1] - b[2] / 2 - 1, py = c[1] - b[2] / 2;
    return rodar({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "1"}).status == 0;
  }

  // A window's WM_CLASS as xprop prints it: for every window of our Linux program, classeDoPrograma.
  std::string classe(const std::string& janela) const { return rodar({"xprop", "-id", janela, "WM_CLASS"}).texto; }

  // The first visible window whose title matches `nome` (a regular expression); empty if none.
  std::string janelaVisivel(const std::string& nome) const {
    auto s = rodar({"xdotool", "search", "--onlyvisible", "--name", nome});
    return s.status == 0 ? s.texto.substr(0, s.texto.find('\n')) : std::string();
  }

  // Runs an X tool against this server: its status and output.
  plataforma::SaidaPrograma rodar(std::vector<std::string> args) const {
    args.insert(args.begin(), {"/usr/bin/env", "DISPLAY=" + display_});
    auto s = plataforma::executarPrograma(args);
    return s ? *s : plataforma::SaidaPrograma{-1, s.error().texto};
  }

 private:
  bool responde() const {
    auto s = plataforma::executarPrograma({"/usr/bin/env", "DISPLAY=" + display_, "xdotool", "getdisplaygeometry"});
    return s && s->status == 0;
  }
  std::string log() const { return pasta_ / "xvfb.log"; }
  std::string logGerenciador() const { return pasta_ / "openbox.log"; }

  // Ready once it names itself on the root window, as a compliant window manager does.
  void iniciarGerenciador() {
    gravarArquivo(logGerenciador(), "");
    std::vector<std::string> args{"DISPLAY=" + display_, "openbox", "--sm-disable"};
    if (!configGerenciador_.empty()) args.insert(args.end(), {"--config-file", configGerenciador_});
    gerenciador_ = Processo("/usr/bin/env", args, {}, logGerenciador());
    const bool pronto = esperarAte(
        [&] {
          if (!gerenciador_.vivo()) return true;
          auto s = rodar({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
          return s.status == 0 && s.texto.find("window id #") != std::string::npos;
        },
        20s);
    if (!pronto || !gerenciador_.vivo())
      throw std::runtime_error("openbox não subiu:\n" + lerArquivo(logGerenciador()));
  }

  std::string configGerenciador_;
  PastaTemp pasta_;
  std::string display_;
  Processo p_;
  Processo gerenciador_;  // after the server: stopped before it
};

// The environment of the program started in a window on `x`, as a user's session gives it: the
// display, no accessibility bus to reach, home and user folders of its own under `pasta`, and the
// computer password in its variable.
inline std::map<std::string, std::string> ambienteDaJanela(const Xvfb& x, const PastaTemp& pasta,
                                                           const std::string& senha) {
  return {{"DISPLAY", x.display()},           {"NO_AT_BRIDGE", "1"},
          {"HOME", pasta / "home"},           {"XDG_CONFIG_HOME", pasta / "config"},
          {"XDG_DATA_HOME", pasta / "dados"}, {"TAVELQUIMORA_SENHA", senha}};
}

}  // namespace testes

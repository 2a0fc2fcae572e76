#pragma once
// A private Wayland desktop for GUI tests: sway on its headless back end (no GPU, no input
// devices), one or more outputs of given sizes and scales, optionally with XWayland, and the tools
// the tests drive it with: a virtual keyboard and mouse of our own (apoio/wayland), swaymsg for
// the pointer and the window tree, grim for screenshots. sway refuses to run as root; a test
// running as root runs sway, the tools and the programs under test as an unprivileged user of its
// own, made once on this machine.
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plataforma/sistema.hpp"
#include "processos.hpp"
#include "xvfb.hpp"

namespace testes {

// Who runs the desktop and what runs on it: this process's own user, or, for root, the test user.
struct UsuarioWayland {
  uid_t uid = 0;
  gid_t gid = 0;
  bool outro = false;  // not this process's user: programs are started through setpriv
};

// The test user's name; a system account with no home and no login shell.
inline constexpr const char* nomeUsuarioWayland = "visualizador-testes";

// The user the desktop runs as, made when missing; why not, when there is none to be had.
inline base::Resultado<UsuarioWayland> usuarioWayland() {
  if (::geteuid() != 0) return UsuarioWayland{::geteuid(), ::getegid(), false};
  auto procurar = []() -> std::optional<UsuarioWayland> {
    if (const passwd* p = ::getpwnam(nomeUsuarioWayland)) return UsuarioWayland{p->pw_uid, p->pw_gid, true};
    return std::nullopt;
  };
  if (auto u = procurar()) return *u;
  // Test programs may run side by side: one of them makes the account, the others find it made.
  auto r =
      plataforma::executarPrograma({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                                    "/nonexistent", "--shell", "/usr/sbin/nologin", nomeUsuarioWayland});
  if (auto u = procurar()) return *u;
  return base::falha(
      base::Erro{"useradd " + std::string(nomeUsuarioWayland) + ": " + (r ? r->texto : r.error().texto)});
}

// A node of sway's window tree: a window's place on the layout (in logical pixels) and its parts.
struct JanelaWayland {
  nlohmann::json no;  // as get_tree gives it
  struct Retangulo {
    int x = 0, y = 0, largura = 0, altura = 0;
  };
  static Retangulo ret(const nlohmann::json& r) {
    return {r.value("x", 0), r.value("y", 0), r.value("width", 0), r.value("height", 0)};
  }
  // The whole container, the compositor's frame included.
  Retangulo rect() const { return ret(no.value("rect", nlohmann::json::object())); }
  // The client's content within `rect`.
  Retangulo conteudo() const { return ret(no.value("window_rect", nlohmann::json::object())); }
  // The compositor's title bar, relative to the container's parent; empty without one.
  Retangulo titulo() const { return ret(no.value("deco_rect", nlohmann::json::object())); }
  // The surface's own geometry as the client set it (GTK's client-side shadows left out).
  Retangulo geometria() const { return ret(no.value("geometry", nlohmann::json::object())); }
  // The client area on the layout: where a pointer at (0, 0) of the window is.
  Retangulo cliente() const {
    const auto r = rect(), c = conteudo();
    return {r.x + c.x, r.y + c.y, c.largura, c.altura};
  }
  long id() const { return no.value("id", -1L); }
  bool focado() const { return no.value("focused", false); }
};

// One headless output: its mode in physical pixels, its scale and its place on the layout.
struct SaidaSway {
  int largura = 1920, altura = 1080;
  double escala = 1;
  int x = 0, y = 0;
};
struct OpcoesSway {
  std::vector<SaidaSway> saidas{SaidaSway{}};
  bool xwayland = false;
  // Windows float at the size they ask for, as on a desktop with overlapping windows; otherwise
  // sway tiles them over the whole output.
  bool flutuantes = true;
  std::vector<std::string> configExtra;  // more lines of sway's configuration
};

class Sway {
 public:
  using Saida = SaidaSway;
  using Opcoes = OpcoesSway;

  // Empty when this machine can run the desktop; else why not, for the test's skip.
  static std::string indisponivel(bool xwayland = false) {
    std::vector<std::string> programas{"sway", "swaymsg", "grim", "setpriv"};
    if (xwayland) programas.push_back("Xwayland");
    if (auto f = faltamProgramas(programas); !f.empty()) return "faltam " + f + ": sem compositor Wayland";
    if (dispositivosVirtuais().empty()) return "dispositivos_virtuais não compilado (sem libwayland-dev)";
    if (auto u = usuarioWayland(); !u) return u.error().texto;
    return "";
  }

  // Throws when the compositor does not come up.
  explicit Sway(Opcoes o = {}) : opcoes_(std::move(o)) {
    auto u = usuarioWayland();
    if (!u) throw std::runtime_error(u.error().texto);
    usuario_ = *u;
    // The user's folders: the runtime folder where the sockets go, its home, a private
    // configuration folder (the viewer refuses one that others can read) and its data.
    for (const char* p : {"", "/run", "/home", "/config", "/config/TavelQuimora", "/dados"}) {
      std::filesystem::create_directories(pasta_.caminho() + p);
      std::filesystem::permissions(pasta_.caminho() + p, std::filesystem::perms::owner_all);
    }
    escreverConfig();
    entregar(pasta_.caminho());
    gravarArquivo(log(), "");
    std::map<std::string, std::string> amb{
        {"WLR_BACKENDS", "headless"},
        {"WLR_RENDERER", "pixman"},
        {"WLR_LIBINPUT_NO_DEVICES", "1"},
        {"WLR_HEADLESS_OUTPUTS", std::to_string(opcoes_.saidas.size())},
    };
    p_ = iniciar(caminhoPrograma("sway"), {"--config", pasta_ / "sway.conf"}, amb, log());
    if (!esperarAte([&] { return !p_.vivo() || pronto(); }, 30s) || !p_.vivo())
      throw std::runtime_error("sway não subiu:\n" + lerArquivo(log()));
    // A keyboard and a mouse on the seat before any window opens: clients take the seat's
    // devices as they find them.
    gravarArquivo(pasta_ / "dispositivos.log", "");
    dispositivos_ = iniciar(dispositivosVirtuais(), {}, {}, pasta_ / "dispositivos.log");
    if (!esperarAte([&] {
          return !dispositivos_.vivo() || lerArquivo(pasta_ / "dispositivos.log").find("pronto") != std::string::npos;
        }) ||
        !dispositivos_.vivo())
      throw std::runtime_error("sem teclado e mouse virtuais:\n" + lerArquivo(pasta_ / "dispositivos.log"));
    if (opcoes_.xwayland && !esperarAte([&] { return !(display_ = displayXwayland()).empty(); }, 30s))
      throw std::runtime_error("XWayland não subiu:\n" + lerArquivo(log()));
  }
  Sway(const Sway&) = delete;
  Sway& operator=(const Sway&) = delete;

  // A folder of the test that the desktop's user owns, with home, config and dados in it.
  const PastaTemp& pasta() const { return pasta_; }
  std::string log() const { return pasta_ / "sway.log"; }
  // The X display XWayland serves; empty without it.
  const std::string& displayX() const { return display_; }
  const UsuarioWayland& usuario() const { return usuario_; }

  // A path of the test's made the desktop user's, with everything in it.
  void entregar(const std::string& caminho) const {
    if (!usuario_.outro) return;
    std::error_code e;
    ::lchown(caminho.c_str(), usuario_.uid, usuario_.gid);
    if (std::filesystem::is_directory(caminho, e))
      for (const auto& f : std::filesystem::recursive_directory_iterator(caminho, e))
        ::lchown(f.path().c_str(), usuario_.uid, usuario_.gid);
  }

  // The environment of a program on this desktop as a user's session gives it: the Wayland
  // display (and XWayland's, when there is one), GTK on Wayland, no accessibility bus, and home
  // and user folders under the test's folder.
  std::map<std::string, std::string> ambiente() const {
    std::map<std::string, std::string> a{{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                         {"XDG_RUNTIME_DIR", pasta_ / "run"},
                                         {"HOME", pasta_ / "home"},
                                         {"XDG_CONFIG_HOME", pasta_ / "config"},
                                         {"XDG_DATA_HOME", pasta_ / "dados"},
                                         {"XDG_SESSION_TYPE", "wayland"},
                                         {"NO_AT_BRIDGE", "1"},
                                         {"LANG", "C.UTF-8"}};
    // Empty until the compositor is up: sway itself takes an empty SWAYSOCK for its socket's path.
    if (!socketWayland_.empty()) a["WAYLAND_DISPLAY"] = socketWayland_;
    if (!socketSway_.empty()) a["SWAYSOCK"] = socketSway_;
    if (!display_.empty()) a["DISPLAY"] = display_;
    return a;
  }

  // Starts `programa` on the desktop as its user, in ambiente() plus `extra` and nothing else.
  Processo iniciar(const std::string& programa, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& extra, const std::string& saida) const {
    auto v = comando(programa, args, extra);
    const std::string inicio = v.front();
    v.erase(v.begin());
    return Processo(inicio, v, {}, saida);
  }

  // Runs a tool on the desktop as its user to its end: its status and output.
  plataforma::SaidaPrograma rodar(const std::string& programa, const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& extra = {}) const {
    auto s = plataforma::executarPrograma(comando(caminhoPrograma(programa), args, extra));
    return s ? *s : plataforma::SaidaPrograma{-1, s.error().texto};
  }

  // A sway command (as in its configuration), such as "seat - cursor set 10 10"; whether it worked.
  bool swaymsg(const std::string& comandoSway) const {
    auto s = rodar("swaymsg", {comandoSway});
    return s.status == 0;
  }

  // The pointer to a point of the layout, in logical pixels.
  bool moverPonteiro(int x, int y) const {
    return swaymsg("seat - cursor set " + std::to_string(x) + " " + std::to_string(y));
  }
  // A click of a button (1 left, 2 middle, 3 right) where the pointer is.
  bool clicar(int botao = 1) const {
    const std::string b = "button" + std::to_string(botao);
    return swaymsg("seat - cursor press " + b) && swaymsg("seat - cursor release " + b);
  }
  // Notches of a mouse wheel where the pointer is, from a virtual mouse: positive away from the
  // user (up), negative toward. Each comes as a real wheel's does, a discrete step with its axis
  // value.
  bool roda(int entalhes) const {
    return rodar(dispositivosVirtuais(), {"roda", std::to_string(entalhes)}).status == 0;
  }
  // A touchpad's fine scrolling where the pointer is: one movement per value, in the axis's units
  // (a wheel's notch is 15), positive toward the user.
  bool rolarComDedos(const std::vector<double>& valores) const {
    std::vector<std::string> args{"dedos"};
    for (double v : valores) args.push_back(std::to_string(v));
    return rodar(dispositivosVirtuais(), args).status == 0;
  }
  // Keys typed on a virtual keyboard of an XKB layout ("us", or "br" for ABNT2) with its real key
  // map: items "texto:...", "tecla:NAME", "desce:NAME", "sobe:NAME" (keysym names, such as
  // Return, Alt_L, F4), "pausa:MS" (a wait, the keys held as they are). Whether every item could
  // be typed.
  bool teclar(const std::vector<std::string>& itens, const std::string& layout = "us") const {
    std::vector<std::string> args{"teclar", layout};
    args.insert(args.end(), itens.begin(), itens.end());
    return rodar(dispositivosVirtuais(), args).status == 0;
  }

  // sway's window tree; null when it cannot be read.
  nlohmann::json arvore() const {
    auto s = rodar("swaymsg", {"-r", "-t", "get_tree"});
    if (s.status != 0) return nullptr;
    auto j = nlohmann::json::parse(s.texto, nullptr, false);
    return j.is_discarded() ? nlohmann::json(nullptr) : j;
  }
  // sway's outputs as get_outputs gives them.
  nlohmann::json saidas() const {
    auto s = rodar("swaymsg", {"-r", "-t", "get_outputs"});
    auto j = nlohmann::json::parse(s.status == 0 ? s.texto : "", nullptr, false);
    return j.is_discarded() ? nlohmann::json(nullptr) : j;
  }

  // The windows whose app_id (or, under XWayland, X class) or title matches the regular
  // expression `padrao`, in the tree's order.
  std::vector<JanelaWayland> janelas(const std::string& padrao) const {
    std::vector<JanelaWayland> v;
    const std::regex re(padrao);
    std::function<void(const nlohmann::json&)> visitar = [&](const nlohmann::json& n) {
      if (!n.is_object()) return;
      const bool janela = n.contains("pid") && n["pid"].is_number();
      auto texto = [&](const char* k) { return n.contains(k) && n[k].is_string() ? n[k].get<std::string>() : ""; };
      std::string classe;
      if (n.contains("window_properties") && n["window_properties"].is_object())
        classe = n["window_properties"].value("class", "");
      if (janela && (std::regex_search(texto("app_id"), re) || std::regex_search(classe, re) ||
                     std::regex_search(texto("name"), re)))
        v.push_back({n});
      for (const char* k : {"nodes", "floating_nodes"})
        if (n.contains(k) && n[k].is_array())
          for (const auto& f : n[k]) visitar(f);
    };
    visitar(arvore());
    return v;
  }
  // The window `j` as it is now (sway may have moved or resized it since); nullopt once gone.
  std::optional<JanelaWayland> atual(const JanelaWayland& j) const {
    for (auto& w : janelas(".*"))
      if (w.id() == j.id()) return w;
    return std::nullopt;
  }
  // The first such window once it is mapped and has a size; nullopt if none comes in `limite`.
  std::optional<JanelaWayland> esperarJanela(const std::string& padrao,
                                             std::chrono::milliseconds limite = std::chrono::seconds(60)) const {
    std::optional<JanelaWayland> j;
    esperarAte(
        [&] {
          for (auto& w : janelas(padrao))
            if (w.no.value("visible", false) && w.conteudo().largura > 0) return (j = w), true;
          return false;
        },
        limite);
    return j;
  }

  // A screenshot of a rectangle of the layout (logical pixels) as a PNG file at `arquivo`, in
  // the output's physical pixels; whether it was taken.
  bool capturar(const JanelaWayland::Retangulo& r, const std::string& arquivo) const {
    const std::string g = std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.largura) + "x" +
                          std::to_string(r.altura);
    const std::string temp = pasta_ / "captura.png";
    if (rodar("grim", {"-g", g, temp}).status != 0) return false;
    std::error_code e;
    std::filesystem::copy_file(temp, arquivo, std::filesystem::copy_options::overwrite_existing, e);
    return !e;
  }

 private:
  // The argument vector that runs `programa` as the desktop's user in a clean environment. The
  // program dies with this process: a test that crashes leaves no compositor behind.
  std::vector<std::string> comando(const std::string& programa, const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& extra) const {
    std::vector<std::string> v{caminhoPrograma("setpriv")};
    if (usuario_.outro)
      v.insert(v.end(), {"--reuid=" + std::to_string(usuario_.uid), "--regid=" + std::to_string(usuario_.gid),
                         "--clear-groups"});
    v.insert(v.end(), {"--pdeathsig=KILL", "--", "/usr/bin/env", "-i"});
    auto amb = ambiente();
    for (const auto& [k, valor] : extra) amb[k] = valor;
    for (const auto& [k, valor] : amb) v.push_back(k + "=" + valor);
    v.push_back(programa);
    v.insert(v.end(), args.begin(), args.end());
    return v;
  }

  // Our own client that puts a virtual keyboard and mouse on the seat (apoio/wayland).
  static std::string dispositivosVirtuais() {
#ifdef BINARIO_DISPOSITIVOS_VIRTUAIS
    if (::access(BINARIO_DISPOSITIVOS_VIRTUAIS, X_OK) == 0) return BINARIO_DISPOSITIVOS_VIRTUAIS;
#endif
    return "";
  }

  static std::string caminhoPrograma(const std::string& nome) {
    if (nome.find('/') != std::string::npos) return nome;
    for (const char* p : {"/usr/local/bin/", "/usr/bin/", "/bin/", "/usr/sbin/"})
      if (::access((std::string(p) + nome).c_str(), X_OK) == 0) return p + nome;
    return nome;
  }

  void escreverConfig() const {
    std::string c;
    for (std::size_t i = 0; i < opcoes_.saidas.size(); ++i) {
      const auto& s = opcoes_.saidas[i];
      char escala[32];
      std::snprintf(escala, sizeof escala, "%g", s.escala);
      c += "output HEADLESS-" + std::to_string(i + 1) + " mode " + std::to_string(s.largura) + "x" +
           std::to_string(s.altura) + " scale " + escala + " pos " + std::to_string(s.x) + " " + std::to_string(s.y) +
           "\n";
    }
    c += opcoes_.xwayland ? "xwayland force\n" : "xwayland disable\n";
    if (opcoes_.flutuantes)
      c += "for_window [app_id=\".*\"] floating enable\nfor_window [class=\".*\"] floating enable\n";
    // New windows take the focus, as on a desktop, and the pointer alone does not move it.
    c += "focus_on_window_activation focus\nfocus_follows_mouse no\n";
    for (const auto& l : opcoes_.configExtra) c += l + "\n";
    gravarArquivo(pasta_ / "sway.conf", c);
  }

  // Its Wayland and IPC sockets are in the runtime folder, and it answers on the latter.
  bool pronto() {
    socketWayland_.clear();
    socketSway_.clear();
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(pasta_ / "run", e)) {
      const std::string n = f.path().filename();
      if (n.starts_with("wayland-") && !n.ends_with(".lock") && f.is_socket()) socketWayland_ = n;
      if (n.starts_with("sway-ipc.") && f.is_socket()) socketSway_ = f.path();
    }
    return !socketWayland_.empty() && !socketSway_.empty() && rodar("swaymsg", {"-t", "get_version"}).status == 0;
  }

  // XWayland is started by sway (through a double fork: not as its child) with sway's
  // environment, this desktop's runtime folder in it, and its display as an argument (":N").
  std::string displayXwayland() const {
    std::error_code e;
    const std::string runtime = "XDG_RUNTIME_DIR=" + (pasta_ / "run");
    for (const auto& f : std::filesystem::directory_iterator("/proc", e)) {
      if (lerArquivo(f.path() / "comm") != "Xwayland\n") continue;
      auto args = [](const std::string& texto) {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < texto.size(); i += v.back().size() + 1) v.emplace_back(texto.c_str() + i);
        return v;
      };
      const auto amb = args(lerArquivo(f.path() / "environ"));
      if (std::find(amb.begin(), amb.end(), runtime) == amb.end()) continue;
      for (const auto& a : args(lerArquivo(f.path() / "cmdline")))
        if (a.size() > 1 && a[0] == ':') return a;
    }
    return "";
  }

  Opcoes opcoes_;
  PastaTemp pasta_;
  UsuarioWayland usuario_;
  std::string socketWayland_, socketSway_, display_;
  Processo p_;
  Processo dispositivos_;  // after the compositor: stopped before it
};

}  // namespace testes

#pragma once
// A desktop's settings manager for a test's X server: owns the XSETTINGS selection of screen 0
// and publishes the display's DPI, as a desktop does when the user changes the font DPI or the
// window moves to a monitor of another density. GTK programs follow what it publishes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testes {

class GerenteXSettings {
 public:
  // Takes the selection on that display; valido() tells whether it could.
  explicit GerenteXSettings(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    const Window raiz = DefaultRootWindow(d_);
    janela_ = XCreateSimpleWindow(d_, raiz, 0, 0, 1, 1, 0, 0, 0);
    configuracoes_ = XInternAtom(d_, "_XSETTINGS_SETTINGS", False);
    const Atom selecao = XInternAtom(d_, "_XSETTINGS_S0", False);
    publicar(96);
    XSetSelectionOwner(d_, selecao, janela_, CurrentTime);
    if (XGetSelectionOwner(d_, selecao) != janela_) return;
    // Clients already running learn of the new manager from this message to the root window.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = raiz;
    ev.xclient.message_type = XInternAtom(d_, "MANAGER", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = static_cast<long>(selecao);
    ev.xclient.data.l[2] = static_cast<long>(janela_);
    XSendEvent(d_, raiz, False, StructureNotifyMask, &ev);
    XSync(d_, False);
    dono_ = true;
  }
  ~GerenteXSettings() {
    if (d_) XCloseDisplay(d_);
  }
  GerenteXSettings(const GerenteXSettings&) = delete;
  GerenteXSettings& operator=(const GerenteXSettings&) = delete;

  bool valido() const { return dono_; }

  // The display's DPI from now on, as Xft/DPI (in 1024ths).
  void publicar(int dpi) {
    ++serial_;
    std::vector<std::uint8_t> p;
    auto card32 = [&p](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    p = {0 /* LSBFirst */, 0, 0, 0};
    card32(serial_);
    card32(1);
    const std::string nome = "Xft/DPI";
    p.insert(p.end(), {0 /* integer */, 0, static_cast<std::uint8_t>(nome.size()), 0});
    p.insert(p.end(), nome.begin(), nome.end());
    while (p.size() % 4) p.push_back(0);
    card32(serial_);
    card32(static_cast<std::uint32_t>(dpi * 1024));
    XChangeProperty(d_, janela_, configuracoes_, configuracoes_, 8, PropModeReplace, p.data(),
                    static_cast<int>(p.size()));
    XSync(d_, False);
  }

 private:
  Display* d_;
  Window janela_ = 0;
  Atom configuracoes_ = 0;
  std::uint32_t serial_ = 0;
  bool dono_ = false;
};

}  // namespace testes

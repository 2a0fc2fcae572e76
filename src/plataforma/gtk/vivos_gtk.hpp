#pragma once
// Work handed to the GTK thread from any thread, for a window that may be gone by the time it runs:
// both windows post this way, and the window system on the other side has the same shape (a posted
// message dropped once the window is gone).
#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <memory>

namespace plataforma {

// Whether a window is still there, shared with every piece of work posted for it. The window clears
// `aberta` on the GTK thread as it is destroyed; what is posted after that, or was still queued, is
// dropped.
struct Vivos {
  std::atomic<bool> aberta{true};
};

// Runs `fazer` on the GTK thread, always later and never in place (a free context would otherwise
// run it on the calling thread, and the caller may be the GTK thread itself), unless the window is
// gone by then.
inline void postarGtk(const std::shared_ptr<Vivos>& vivos, std::function<void()> fazer) {
  if (!vivos->aberta.load()) return;
  struct Pedido {
    std::shared_ptr<Vivos> vivos;
    std::function<void()> fazer;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* pedido = static_cast<Pedido*>(p);
        if (pedido->vivos->aberta.load() && pedido->fazer) pedido->fazer();
        return G_SOURCE_REMOVE;
      },
      new Pedido{vivos, std::move(fazer)}, [](gpointer p) { delete static_cast<Pedido*>(p); });
}

}  // namespace plataforma

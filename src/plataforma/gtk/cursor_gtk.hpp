#pragma once
// The hand over what can be clicked, as both windows show it.
#include <gtk/gtk.h>

namespace plataforma {

// Puts the hand (mao) or the parent's cursor, the arrow, on a GDK window.
inline void definirMao(GdkWindow* janela, bool mao) {
  if (!janela) return;
  GdkCursor* cursor = nullptr;
  if (mao) {
    GdkDisplay* d = gdk_window_get_display(janela);
    cursor = gdk_cursor_new_from_name(d, "pointer");
    if (!cursor) cursor = gdk_cursor_new_for_display(d, GDK_HAND2);
  }
  gdk_window_set_cursor(janela, cursor);
  if (cursor) g_object_unref(cursor);
}

}  // namespace plataforma

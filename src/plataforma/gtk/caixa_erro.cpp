#include "plataforma/caixa_erro.hpp"

#include <gtk/gtk.h>

#include "plataforma/gtk/iniciar_gtk.hpp"

namespace plataforma {

void erroJanela(const std::string& texto) {
  if (!iniciarGtk()) return;
  GtkWidget* caixa =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", texto.c_str());
  gtk_window_set_title(GTK_WINDOW(caixa), "Tavel Quimora");
  gtk_window_set_icon_name(GTK_WINDOW(caixa), "dialog-error");
  gtk_window_set_position(GTK_WINDOW(caixa), GTK_WIN_POS_CENTER);
  // GTK 3 no longer draws the message type's icon by itself; the user should still see at a
  // glance that this is an error, as on the other platform.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* icone = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(caixa), icone);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(icone);
  gtk_dialog_run(GTK_DIALOG(caixa));
  gtk_widget_destroy(caixa);
  // Let the destroyed dialog leave the screen before the caller exits or goes on.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace plataforma

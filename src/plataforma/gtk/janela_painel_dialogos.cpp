// The panel window's modal pop-ups: the yes/no question and the list's menu. Both wait in a loop
// of their own, in which timers and posted work go on being handled.
#include "plataforma/gtk/janela_painel_gtk.hpp"

namespace plataforma::painel_gtk {

namespace {

constexpr const char* legendaCaixa = "Tavel Quimora";

}  // namespace

bool JanelaPainelGtk::confirmar(const std::string& texto) {
  if (!janela_) return false;
  GtkWidget* caixa = gtk_message_dialog_new(
      GTK_WINDOW(janela_), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", utf8Valido(texto).c_str());
  gtk_window_set_title(GTK_WINDOW(caixa), legendaCaixa);
  gtk_window_set_icon_name(GTK_WINDOW(caixa), "dialog-question");
  // GTK 3 no longer draws the message type's icon by itself; without one the question looks like
  // any other note, while the error box shows its icon.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* icone = gtk_image_new_from_icon_name("dialog-question", GTK_ICON_SIZE_DIALOG);
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(caixa), icone);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(icone);
  gtk_dialog_add_buttons(GTK_DIALOG(caixa), "_Sim", GTK_RESPONSE_YES, "_Não", GTK_RESPONSE_NO, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(caixa), GTK_RESPONSE_YES);
  // Held across the run: closing the panel meanwhile destroys the box with it.
  g_object_ref(caixa);
  const gint resposta = gtk_dialog_run(GTK_DIALOG(caixa));
  gtk_widget_destroy(caixa);
  g_object_unref(caixa);
  return resposta == GTK_RESPONSE_YES;
}

int JanelaPainelGtk::menu(const std::vector<ItemMenu>& itens, int x, int y) {
  if (!lista_ || !gtk_widget_get_realized(lista_) || itens.empty()) return 0;
  GtkWidget* m = gtk_menu_new();
  g_object_ref_sink(m);
  int escolhido = 0;
  for (const auto& item : itens) {
    GtkWidget* mi = gtk_menu_item_new_with_label(utf8Valido(item.texto).c_str());
    gtk_widget_set_sensitive(mi, item.ativo);
    g_object_set_data(G_OBJECT(mi), "id", GINT_TO_POINTER(item.id));
    g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer p) {
                       *static_cast<int*>(p) = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(mi), "id"));
                     }),
                     &escolhido);
    gtk_menu_shell_append(GTK_MENU_SHELL(m), mi);
    gtk_widget_show(mi);
  }
  gtk_menu_attach_to_widget(GTK_MENU(m), lista_, nullptr);
  GMainLoop* laco = g_main_loop_new(nullptr, FALSE);
  // A chosen item is activated right after the menu goes away, in the same turn of the loop, so
  // the choice is in before this loop ends.
  g_signal_connect_swapped(m, "deactivate", G_CALLBACK(g_main_loop_quit), laco);
  const GdkRectangle ponto{logico(x), logico(y), 1, 1};
  GdkEvent* gatilho = gtk_get_current_event();
  gtk_menu_popup_at_rect(GTK_MENU(m), gtk_widget_get_window(lista_), &ponto, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, gatilho);
  if (gatilho) gdk_event_free(gatilho);
  // Without the pointer and keyboard for itself the menu does not open; there is then nothing
  // to wait for.
  if (gtk_widget_get_visible(m)) {
    lacoMenu_ = laco;
    g_main_loop_run(laco);
    lacoMenu_ = nullptr;
  }
  g_signal_handlers_disconnect_by_data(m, laco);
  gtk_widget_destroy(m);
  g_object_unref(m);
  g_main_loop_unref(laco);
  reapontarLista();
  return escolhido;
}

}  // namespace plataforma::painel_gtk

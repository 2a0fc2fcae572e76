// The panel window's controls: making them, placing and showing them, their text and focus, and
// the text fields' own look and events.
#include <cstdio>

#include "plataforma/gtk/desenho_cairo.hpp"
#include "plataforma/gtk/janela_painel_gtk.hpp"

namespace plataforma::painel_gtk {

namespace {

constexpr gunichar caractereSenha = 0x25CF;  // "●"

std::string corCss(std::uint32_t cor) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06X", static_cast<unsigned>(cor & 0xFFFFFF));
  return s;
}

// Rules of a provider given to one widget alone, above the theme's.
void aplicarCss(GtkWidget* w, const std::string& css) {
  GtkCssProvider* p = gtk_css_provider_new();
  gtk_css_provider_load_from_data(p, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(p),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(p);
}

}  // namespace

std::string utf8Valido(const std::string& texto) {
  if (g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr)) return texto;
  gchar* v = g_utf8_make_valid(texto.data(), static_cast<gssize>(texto.size()));
  std::string r = v;
  g_free(v);
  return r;
}

GtkWidget* JanelaPainelGtk::widget(Controle c) const {
  if (c < 1 || static_cast<std::size_t>(c) > controles_.size()) return nullptr;
  return controles_[static_cast<std::size_t>(c) - 1].widget;
}

Controle JanelaPainelGtk::controleDe(GtkWidget* w) const {
  for (std::size_t i = 0; i < controles_.size(); ++i)
    if (controles_[i].widget == w) return static_cast<Controle>(i + 1);
  return 0;
}

Controle JanelaPainelGtk::criarControle(TipoControle tipo, const std::string& texto, const AparenciaCampo& aparencia) {
  GtkWidget* w = nullptr;
  if (janela_) {
    switch (tipo) {
      case TipoControle::Campo:
      case TipoControle::CampoSenha:
        w = novoCampo(tipo == TipoControle::CampoSenha, texto, aparencia);
        break;
      case TipoControle::Botao:
      case TipoControle::BotaoSemTab:
        w = novoBotao(tipo == TipoControle::Botao);
        break;
      case TipoControle::Lista:
        w = novaLista();
        lista_ = w;
        break;
    }
    gtk_widget_set_size_request(w, logico(10), logico(10));
    gtk_fixed_put(GTK_FIXED(fixo_), w, 0, 0);
  }
  const bool botao = tipo == TipoControle::Botao || tipo == TipoControle::BotaoSemTab;
  controles_.push_back({tipo, w, botao ? utf8Valido(texto) : std::string()});
  return static_cast<Controle>(controles_.size());
}

GtkWidget* JanelaPainelGtk::novoCampo(bool senha, const std::string& texto, const AparenciaCampo& aparencia) {
  GtkWidget* e = gtk_entry_new();
  gtk_entry_set_has_frame(GTK_ENTRY(e), FALSE);
  // Without this the field asks for room for some characters and will not be made narrower.
  gtk_entry_set_width_chars(GTK_ENTRY(e), 0);
  if (senha) {
    gtk_entry_set_visibility(GTK_ENTRY(e), FALSE);
    gtk_entry_set_invisible_char(GTK_ENTRY(e), caractereSenha);
  }
  gtk_entry_set_text(GTK_ENTRY(e), utf8Valido(texto).c_str());
  // The viewer paints the frame around the field: the field is bare text on its colour, and may
  // be as small as the viewer places it.
  const std::string cor = corCss(aparencia.corTexto);
  aplicarCss(e,
             "entry, entry:focus, entry:backdrop { min-height: 0; min-width: 0; padding: 0; margin: 0;"
             " border: none; border-radius: 0; box-shadow: none; outline: none; background-image: none;"
             " background-color: " +
                 corCss(aparencia.corFundo) + "; color: " + cor + "; caret-color: " + cor + "; }");
  aplicarFonte(e, aparencia.fonte);
  g_signal_connect(e, "activate", G_CALLBACK(aoAtivarCampo), this);
  g_signal_connect(e, "focus-in-event", G_CALLBACK(aoFocoCampo), this);
  g_signal_connect(e, "focus-out-event", G_CALLBACK(aoFocoCampo), this);
  return e;
}

// The font as attributes, not CSS: its size is then exactly the viewer's pixels at the window's
// current scale factor, whatever the theme and the display's DPI make of CSS sizes.
void JanelaPainelGtk::aplicarFonte(GtkWidget* e, const Fonte* fonte) {
  PangoAttrList* atributos = pango_attr_list_new();
  if (fonte) {
    PangoFontDescription* d = pango_font_description_copy(fonte->nativa().descricao);
    pango_font_description_set_absolute_size(d, static_cast<double>(fonte->px()) * PANGO_SCALE / fator());
    pango_attr_list_insert(atributos, pango_attr_font_desc_new(d));
    pango_font_description_free(d);
  }
  gtk_entry_set_attributes(GTK_ENTRY(e), atributos);
  pango_attr_list_unref(atributos);
}

void JanelaPainelGtk::definirFonte(Controle c, const Fonte* fonte) {
  if (GtkWidget* w = widget(c); w && GTK_IS_ENTRY(w)) aplicarFonte(w, fonte);
}

void JanelaPainelGtk::aoAtivarCampo(GtkEntry*, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  if (eu->eventos_.enter) eu->eventos_.enter();
}

gboolean JanelaPainelGtk::aoFocoCampo(GtkWidget* w, GdkEventFocus* ev, gpointer dados) {
  auto* eu = static_cast<JanelaPainelGtk*>(dados);
  // Tab selects a field's whole text on the way in, and GTK goes on painting that selection after
  // the focus has moved on: the field left behind would look as active as the one being typed
  // in. Only when the focus moves inside the window, though: a field whose window is merely in
  // the background keeps its selection for when the user comes back.
  if (!ev->in) {
    GtkWidget* topo = gtk_widget_get_toplevel(w);
    if (GTK_IS_WINDOW(topo) && gtk_window_has_toplevel_focus(GTK_WINDOW(topo))) {
      const gint cursor = gtk_editable_get_position(GTK_EDITABLE(w));
      gtk_editable_select_region(GTK_EDITABLE(w), cursor, cursor);
    }
  }
  if (eu->eventos_.focoCampo) eu->eventos_.focoCampo(eu->controleDe(w), ev->in != 0);
  return FALSE;
}

void JanelaPainelGtk::colocar(Controle c, int x, int y, int largura, int altura) {
  GtkWidget* w = widget(c);
  if (!w) return;
  gtk_fixed_move(GTK_FIXED(fixo_), w, logico(x), logico(y));
  gtk_widget_set_size_request(w, logico(std::max(0, largura)), logico(std::max(0, altura)));
}

void JanelaPainelGtk::mostrar(Controle c, bool visivel) {
  if (GtkWidget* w = widget(c)) gtk_widget_set_visible(w, visivel);
}

bool JanelaPainelGtk::visivel(Controle c) const {
  GtkWidget* w = widget(c);
  return w && gtk_widget_get_visible(w);
}

std::string JanelaPainelGtk::texto(Controle c) const {
  GtkWidget* w = widget(c);
  if (!w) return "";
  if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
  return controles_[static_cast<std::size_t>(c) - 1].legenda;
}

void JanelaPainelGtk::definirTexto(Controle c, const std::string& texto) {
  GtkWidget* w = widget(c);
  if (!w) return;
  if (GTK_IS_ENTRY(w)) {
    gtk_entry_set_text(GTK_ENTRY(w), utf8Valido(texto).c_str());
    return;
  }
  auto& controle = controles_[static_cast<std::size_t>(c) - 1];
  if (controle.tipo == TipoControle::Lista) return;
  controle.legenda = utf8Valido(texto);
  gtk_widget_queue_draw(w);
}

// Unlike moving there with Tab, giving a field the focus leaves its text unselected.
void JanelaPainelGtk::focar(Controle c) {
  GtkWidget* w = widget(c);
  if (!w) return;
  if (GTK_IS_ENTRY(w))
    gtk_entry_grab_focus_without_selecting(GTK_ENTRY(w));
  else
    gtk_widget_grab_focus(w);
}

void JanelaPainelGtk::invalidar(Controle c) {
  if (c == 0) {
    if (fixo_) gtk_widget_queue_draw(fixo_);
  } else if (GtkWidget* w = widget(c)) {
    gtk_widget_queue_draw(w);
  }
}

}  // namespace plataforma::painel_gtk

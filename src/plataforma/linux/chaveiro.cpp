// The Secret Service through libsecret's asynchronous calls, each run to its end on a main context
// of its own: the caller may be the GUI thread, whose loop is not run from here, and a deadline on
// that context cancels a call the service does not answer (or a prompt nobody answers).
#include "plataforma/linux/chaveiro.hpp"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace plataforma::chaveiro {
namespace {

// Long enough for the daemon to be started by the bus on first use and answer; short enough that a
// bus which never answers holds the caller (the panel opening, a login being saved) only briefly.
constexpr std::chrono::seconds prazo{5};
// After the deadline a cancelled call normally ends at once; one that still does not is left
// behind on its context, which nothing runs again.
constexpr std::chrono::seconds tolerancia{1};

// A bus that once let a call reach the deadline is not asked again by this process: every seal
// and every open would otherwise hold its caller for as long again.
std::atomic<bool> semResposta{false};

constexpr auto ms(std::chrono::milliseconds d) { return d.count(); }

base::Erro erroPrazo() {
  return {base::TipoErro::Prazo, "chaveiro: sem resposta em " + std::to_string(prazo.count()) + " s"};
}

// Our own schema: the items it names are ours alone, whatever other programs keep.
const SecretSchema esquema = {
    "org.tavelquimora.Selado",
    SECRET_SCHEMA_NONE,
    {{"nome", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

struct SoltarObjeto {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct SoltarContexto {
  void operator()(GMainContext* c) const { g_main_context_unref(c); }
};
struct SoltarFonte {
  void operator()(GSource* s) const {
    g_source_destroy(s);
    g_source_unref(s);
  }
};
struct SoltarTabela {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct SoltarValor {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct SoltarItens {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};

using Tabela = std::unique_ptr<GHashTable, SoltarTabela>;

// A GError out-parameter that frees what it receives.
struct ErroG {
  GError* e = nullptr;
  ErroG() = default;
  ErroG(const ErroG&) = delete;
  ErroG& operator=(const ErroG&) = delete;
  ~ErroG() {
    if (e) g_error_free(e);
  }
};

// One asynchronous call, from its start to its end, on this thread's own main context for the
// object's life. esperar() gives the call's result: an answer, a failure, or the cancellation at
// the deadline; null only when even the cancellation did not end it.
class Chamada {
 public:
  Chamada()
      : contexto_(g_main_context_new()),
        cancelavel_(g_cancellable_new()),
        prazo_(g_timeout_source_new(static_cast<guint>(ms(prazo)))),
        desistencia_(g_timeout_source_new(static_cast<guint>(ms(prazo + tolerancia)))) {
    g_main_context_push_thread_default(contexto_.get());
    g_source_set_callback(prazo_.get(), &Chamada::cancelar, cancelavel_.get(), nullptr);
    g_source_attach(prazo_.get(), contexto_.get());
    g_source_set_callback(desistencia_.get(), &Chamada::desistir, this, nullptr);
    g_source_attach(desistencia_.get(), contexto_.get());
  }
  ~Chamada() {
    prazo_.reset();
    desistencia_.reset();
    resultado_.reset();
    // What the call made here (D-Bus proxies, freed with its result) lets go of its signal
    // subscriptions through callbacks queued on this context: run them, or they stay unfreed.
    while (g_main_context_iteration(contexto_.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(contexto_.get());
  }
  Chamada(const Chamada&) = delete;
  Chamada& operator=(const Chamada&) = delete;

  GCancellable* cancelavel() const { return cancelavel_.get(); }
  static void terminou(GObject*, GAsyncResult* r, gpointer eu) {
    static_cast<Chamada*>(eu)->resultado_.reset(G_ASYNC_RESULT(g_object_ref(r)));
  }

  GAsyncResult* esperar() {
    while (!resultado_ && !desistiu_) g_main_context_iteration(contexto_.get(), TRUE);
    return resultado_.get();
  }

  // Whether the deadline ended the call.
  bool expirou() const { return !resultado_ || g_cancellable_is_cancelled(cancelavel_.get()); }

 private:
  static gboolean cancelar(gpointer c) {
    g_cancellable_cancel(G_CANCELLABLE(c));
    return G_SOURCE_REMOVE;
  }
  static gboolean desistir(gpointer eu) {
    static_cast<Chamada*>(eu)->desistiu_ = true;
    return G_SOURCE_REMOVE;
  }

  std::unique_ptr<GMainContext, SoltarContexto> contexto_;
  std::unique_ptr<GCancellable, SoltarObjeto> cancelavel_;
  std::unique_ptr<GSource, SoltarFonte> prazo_;
  std::unique_ptr<GSource, SoltarFonte> desistencia_;
  std::unique_ptr<GAsyncResult, SoltarObjeto> resultado_;
  bool desistiu_ = false;
};

// Why a call failed; a deadline that passed is remembered.
base::Erro falhou(const Chamada& ch, const ErroG& e) {
  if (ch.expirou()) {
    semResposta = true;
    return erroPrazo();
  }
  return base::Erro(std::string("chaveiro: ") + (e.e ? e.e->message : "falhou sem dizer por quê"));
}

// Whether to ask the service at all.
base::Vazio podePerguntar() {
  if (!haBarramento()) return base::falha("chaveiro: sem barramento de sessão");
  if (semResposta) return base::falha(erroPrazo());
  return {};
}

Tabela atributos(const std::string& nome) {
  return Tabela(secret_attributes_build(&esquema, "nome", nome.c_str(), nullptr));
}

}  // namespace

bool haBarramento() {
  if (const char* e = std::getenv("DBUS_SESSION_BUS_ADDRESS"); e && *e) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || !*run) return false;
  struct stat st {};
  return ::stat((std::string(run) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

base::Resultado<std::optional<base::Segredo>> buscar(std::string_view nome) {
  if (auto p = podePerguntar(); !p) return base::falha(p.error());
  auto attr = atributos(std::string(nome));
  Chamada ch;
  // Unlocking may ask the user (the desktop's own prompt); a refusal leaves the item locked.
  secret_service_search(nullptr, &esquema, attr.get(),
                        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                        ch.cancelavel(), &Chamada::terminou, &ch);
  GAsyncResult* r = ch.esperar();
  ErroG erro;
  std::unique_ptr<GList, SoltarItens> itens(r ? secret_service_search_finish(nullptr, r, &erro.e) : nullptr);
  if (!r || erro.e) return base::falha(falhou(ch, erro));
  if (!itens) return std::optional<base::Segredo>();

  auto* item = SECRET_ITEM(itens->data);
  if (secret_item_get_locked(item)) return base::falha("chaveiro: o chaveiro continua trancado");
  std::unique_ptr<SecretValue, SoltarValor> valor(secret_item_get_secret(item));
  if (!valor) return base::falha("chaveiro: o serviço não entregou o segredo");
  gsize tamanho = 0;
  const gchar* bytes = secret_value_get(valor.get(), &tamanho);
  return std::optional<base::Segredo>(std::string(bytes, tamanho));
}

base::Vazio guardar(std::string_view nome, std::string_view rotulo, const base::Segredo& valor) {
  if (auto p = podePerguntar(); !p) return p;
  auto attr = atributos(std::string(nome));
  const std::string r(rotulo);
  // The value is copied into libsecret's own wiped memory.
  std::unique_ptr<SecretValue, SoltarValor> v(
      secret_value_new(valor.ver().data(), static_cast<gssize>(valor.size()), "text/plain"));
  Chamada ch;
  secret_service_store(nullptr, &esquema, attr.get(), SECRET_COLLECTION_DEFAULT, r.c_str(), v.get(), ch.cancelavel(),
                       &Chamada::terminou, &ch);
  GAsyncResult* res = ch.esperar();
  ErroG erro;
  if (!res || !secret_service_store_finish(nullptr, res, &erro.e)) return base::falha(falhou(ch, erro));
  return {};
}

}  // namespace plataforma::chaveiro

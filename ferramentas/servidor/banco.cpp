#include "banco.hpp"

#include <utility>

namespace servidor {
namespace {

// A prepared statement that is always finalised.
class Comando {
 public:
  Comando(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Comando() { sqlite3_finalize(st_); }
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  Comando& texto(int i, const std::string& v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Comando& inteiro(int i, std::int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  int passo() { return sqlite3_step(st_); }
  std::string colTexto(int i) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    int n = sqlite3_column_bytes(st_, i);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
  }
  std::int64_t colInteiro(int i) { return sqlite3_column_int64(st_, i); }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_;
};

constexpr const char* esquema = R"(
PRAGMA journal_mode=WAL;
CREATE TABLE IF NOT EXISTS contas (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT NOT NULL UNIQUE,
  sal TEXT NOT NULL,
  verificador TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY,
  conta INTEGER NOT NULL REFERENCES contas(id),
  expira INTEGER NOT NULL,
  maquina TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS dispositivos (
  id TEXT PRIMARY KEY,
  nome TEXT NOT NULL,
  segredo TEXT NOT NULL,
  dono INTEGER NOT NULL REFERENCES contas(id),
  visto INTEGER NOT NULL DEFAULT 0,
  ordem INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS agentes (
  id TEXT PRIMARY KEY,
  impressao TEXT NOT NULL,
  visto INTEGER NOT NULL);
)";

}  // namespace

base::Resultado<std::unique_ptr<Banco>> Banco::abrir(const std::string& caminho) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(caminho.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "sem memória";
    sqlite3_close(db);
    return base::falha("banco " + caminho + ": " + msg);
  }
  sqlite3_busy_timeout(db, 5000);
  char* err = nullptr;
  if (sqlite3_exec(db, esquema, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    sqlite3_close(db);
    return base::falha("banco " + caminho + ": " + msg);
  }
  // Stores made before sign-ins kept the computer they came from: their tokens stand for none.
  bool temMaquina = false;
  {
    Comando c(db, "SELECT name FROM pragma_table_info('tokens')");
    while (c.ok() && c.passo() == SQLITE_ROW) temMaquina = temMaquina || c.colTexto(0) == "maquina";
  }
  if (!temMaquina && sqlite3_exec(db, "ALTER TABLE tokens ADD COLUMN maquina TEXT NOT NULL DEFAULT ''", nullptr,
                                  nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    sqlite3_close(db);
    return base::falha("banco " + caminho + ": " + msg);
  }
  return std::unique_ptr<Banco>(new Banco(db));
}

Banco::~Banco() { sqlite3_close(db_); }

base::Erro Banco::erro(const char* onde) const {
  return base::Erro(std::string("banco (") + onde + "): " + sqlite3_errmsg(db_));
}

base::Resultado<std::int64_t> Banco::criarConta(const std::string& email, const std::string& sal,
                                                const std::string& verificador) {
  std::lock_guard t(mu_);
  Comando c(db_, "INSERT INTO contas (email, sal, verificador) VALUES (?1, ?2, ?3)");
  if (!c.ok()) return base::falha(erro("criar"));
  c.texto(1, email).texto(2, sal).texto(3, verificador);
  int rc = c.passo();
  if (rc == SQLITE_CONSTRAINT) return base::falha("conta já existe para este e-mail");
  if (rc != SQLITE_DONE) return base::falha(erro("criar"));
  return sqlite3_last_insert_rowid(db_);
}

base::Resultado<std::optional<ContaGuardada>> Banco::contaPorEmail(const std::string& email) {
  std::lock_guard t(mu_);
  Comando c(db_, "SELECT id, email, sal, verificador FROM contas WHERE email = ?1");
  if (!c.ok()) return base::falha(erro("conta"));
  c.texto(1, email);
  int rc = c.passo();
  if (rc == SQLITE_DONE) return std::optional<ContaGuardada>();
  if (rc != SQLITE_ROW) return base::falha(erro("conta"));
  return std::optional<ContaGuardada>(ContaGuardada{c.colInteiro(0), c.colTexto(1), c.colTexto(2), c.colTexto(3)});
}

base::Resultado<std::optional<ContaGuardada>> Banco::contaPorId(std::int64_t id) {
  std::lock_guard t(mu_);
  Comando c(db_, "SELECT id, email, sal, verificador FROM contas WHERE id = ?1");
  if (!c.ok()) return base::falha(erro("conta"));
  c.inteiro(1, id);
  int rc = c.passo();
  if (rc == SQLITE_DONE) return std::optional<ContaGuardada>();
  if (rc != SQLITE_ROW) return base::falha(erro("conta"));
  return std::optional<ContaGuardada>(ContaGuardada{c.colInteiro(0), c.colTexto(1), c.colTexto(2), c.colTexto(3)});
}

base::Vazio Banco::gravarToken(const std::string& hashToken, std::int64_t conta, std::int64_t expira,
                               const std::string& maquina) {
  std::lock_guard t(mu_);
  // Expired tokens are swept here so that the table does not grow with every sign-in.
  Comando limpa(db_, "DELETE FROM tokens WHERE expira < ?1");
  if (limpa.ok()) {
    limpa.inteiro(1, expira - 366LL * 24 * 3600);
    limpa.passo();
  }
  Comando c(db_, "INSERT INTO tokens (hash, conta, expira, maquina) VALUES (?1, ?2, ?3, ?4)");
  if (!c.ok()) return base::falha(erro("token"));
  c.texto(1, hashToken).inteiro(2, conta).inteiro(3, expira).texto(4, maquina);
  if (c.passo() != SQLITE_DONE) return base::falha(erro("token"));
  return {};
}

base::Resultado<std::optional<Banco::TokenGuardado>> Banco::token(const std::string& hashToken) {
  std::lock_guard t(mu_);
  Comando c(db_, "SELECT conta, expira, maquina FROM tokens WHERE hash = ?1");
  if (!c.ok()) return base::falha(erro("token"));
  c.texto(1, hashToken);
  int rc = c.passo();
  if (rc == SQLITE_DONE) return std::optional<TokenGuardado>();
  if (rc != SQLITE_ROW) return base::falha(erro("token"));
  return std::optional<TokenGuardado>(TokenGuardado{c.colInteiro(0), c.colInteiro(1), c.colTexto(2)});
}

base::Vazio Banco::apagarToken(const std::string& hashToken) {
  std::lock_guard t(mu_);
  Comando c(db_, "DELETE FROM tokens WHERE hash = ?1");
  if (!c.ok()) return base::falha(erro("sair"));
  c.texto(1, hashToken);
  if (c.passo() != SQLITE_DONE) return base::falha(erro("sair"));
  return {};
}

base::Resultado<std::optional<DispositivoGuardado>> Banco::dispositivo(const std::string& id) {
  std::lock_guard t(mu_);
  Comando c(db_, "SELECT id, nome, segredo, dono, visto FROM dispositivos WHERE id = ?1");
  if (!c.ok()) return base::falha(erro("dispositivo"));
  c.texto(1, id);
  int rc = c.passo();
  if (rc == SQLITE_DONE) return std::optional<DispositivoGuardado>();
  if (rc != SQLITE_ROW) return base::falha(erro("dispositivo"));
  return std::optional<DispositivoGuardado>(
      DispositivoGuardado{c.colTexto(0), c.colTexto(1), c.colTexto(2), c.colInteiro(3), c.colInteiro(4)});
}

base::Resultado<std::vector<DispositivoGuardado>> Banco::dispositivosDe(std::int64_t dono) {
  std::lock_guard t(mu_);
  Comando c(db_, "SELECT id, nome, segredo, dono, visto FROM dispositivos WHERE dono = ?1 ORDER BY ordem");
  if (!c.ok()) return base::falha(erro("lista"));
  c.inteiro(1, dono);
  std::vector<DispositivoGuardado> v;
  int rc;
  while ((rc = c.passo()) == SQLITE_ROW)
    v.push_back({c.colTexto(0), c.colTexto(1), c.colTexto(2), c.colInteiro(3), c.colInteiro(4)});
  if (rc != SQLITE_DONE) return base::falha(erro("lista"));
  return v;
}

base::Vazio Banco::vincular(const DispositivoGuardado& d) {
  std::lock_guard t(mu_);
  Comando c(db_,
            "INSERT INTO dispositivos (id, nome, segredo, dono, visto, ordem) VALUES (?1, ?2, ?3, ?4, ?5, "
            "(SELECT COALESCE(MAX(ordem), 0) + 1 FROM dispositivos)) "
            "ON CONFLICT(id) DO UPDATE SET nome = excluded.nome, segredo = excluded.segredo, "
            "dono = excluded.dono, visto = excluded.visto");
  if (!c.ok()) return base::falha(erro("vincular"));
  c.texto(1, d.id).texto(2, d.nome).texto(3, d.segredo).inteiro(4, d.dono).inteiro(5, d.visto);
  if (c.passo() != SQLITE_DONE) return base::falha(erro("vincular"));
  return {};
}

base::Vazio Banco::desvincular(const std::string& id) {
  std::lock_guard t(mu_);
  Comando c(db_, "DELETE FROM dispositivos WHERE id = ?1");
  if (!c.ok()) return base::falha(erro("desvincular"));
  c.texto(1, id);
  if (c.passo() != SQLITE_DONE) return base::falha(erro("desvincular"));
  return {};
}

base::Vazio Banco::marcarVisto(const std::string& id, std::int64_t quando) {
  std::lock_guard t(mu_);
  for (const char* sql :
       {"UPDATE dispositivos SET visto = ?2 WHERE id = ?1", "UPDATE agentes SET visto = ?2 WHERE id = ?1"}) {
    Comando c(db_, sql);
    if (!c.ok()) return base::falha(erro("visto"));
    c.texto(1, id).inteiro(2, quando);
    if (c.passo() != SQLITE_DONE) return base::falha(erro("visto"));
  }
  return {};
}

base::Resultado<std::string> Banco::reivindicar(const std::string& id, const std::string& impressao, std::int64_t agora,
                                                std::int64_t caducou) {
  std::lock_guard t(mu_);
  if (!impressao.empty()) {
    // One statement, so that two agents claiming the same free ID at once cannot both win.
    Comando c(db_,
              "INSERT INTO agentes (id, impressao, visto) VALUES (?1, ?2, ?3) "
              "ON CONFLICT(id) DO UPDATE SET impressao = excluded.impressao, visto = excluded.visto "
              "WHERE agentes.impressao = excluded.impressao OR agentes.visto < ?4");
    if (!c.ok()) return base::falha(erro("reivindicar"));
    c.texto(1, id).texto(2, impressao).inteiro(3, agora).inteiro(4, caducou);
    if (c.passo() != SQLITE_DONE) return base::falha(erro("reivindicar"));
  }
  Comando c(db_, "SELECT impressao FROM agentes WHERE id = ?1 AND visto >= ?2");
  if (!c.ok()) return base::falha(erro("reivindicar"));
  c.texto(1, id).inteiro(2, caducou);
  int rc = c.passo();
  if (rc == SQLITE_DONE) return std::string();
  if (rc != SQLITE_ROW) return base::falha(erro("reivindicar"));
  return c.colTexto(0);
}

}  // namespace servidor

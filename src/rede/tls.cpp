// TLS over any Fluxo with memory BIOs. One reader and one writer may work at once:
//  - muSsl_ guards the SSL object and its BIOs and is held only for calls that never block;
//  - the write slot (muEscrita) serialises what goes down to the stream beneath, so records
//    leave in the order the SSL object produced them;
//  - the reader waits for ciphertext with no lock held, so a blocked reader never stalls a writer.
// Lock order: write slot, then muSsl_. muEstado_ only guards the slot itself and is a leaf.
// The socket headers first: on Windows, Winsock's must come before anything that includes
// <windows.h>, as OpenSSL's headers may.
#include "rede/socket.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/endereco.hpp"
#include "rede/openssl.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"

namespace rede {

using namespace std::chrono_literals;
using interno::erroOpenSSL;

namespace {

constexpr std::size_t tamanhoLeitura = 64 * 1024;  // ciphertext taken from beneath per read
constexpr std::size_t blocoEscrita = 64 * 1024;    // plaintext per SSL_write: a few records per write beneath
constexpr auto esperaAvisoFim = 5s;                // how long closing may spend saying goodbye

base::Bytes derDe(X509* c) {
  int n = i2d_X509(c, nullptr);
  if (n <= 0) return {};
  base::Bytes der(static_cast<std::size_t>(n));
  unsigned char* p = der.data();
  i2d_X509(c, &p);
  return der;
}

bool ehIP(const std::string& nome) {
  unsigned char buf[16];
  return inet_pton(AF_INET, nome.c_str(), buf) == 1 || inet_pton(AF_INET6, nome.c_str(), buf) == 1;
}

int verificarCadeia(X509_STORE_CTX* x, void*);

base::Resultado<interno::SslCtx> novoContexto(bool cliente) {
  interno::SslCtx ctx(SSL_CTX_new(cliente ? TLS_client_method() : TLS_server_method()));
  if (!ctx) return base::falha(erroOpenSSL("cannot create context"));
  // Anything older than 1.3 must never be offered or taken; a context that cannot say so is unusable.
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION) != 1)
    return base::falha(erroOpenSSL("tls: cannot require TLS 1.3"));
  if (cliente) {
    // Our callback replaces the chain check entirely; VERIFY_PEER makes its refusal fatal.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx.get(), verificarCadeia, nullptr);
  } else {
    // Nothing here resumes sessions; tickets would only be bytes the client must read.
    SSL_CTX_set_num_tickets(ctx.get(), 0);
  }
  return ctx;
}

const base::Resultado<interno::SslCtx>& contextoCliente() {
  static const base::Resultado<interno::SslCtx> ctx = novoContexto(true);
  return ctx;
}

class FluxoTLSImpl final : public FluxoTLS {
 public:
  FluxoTLSImpl(FluxoPtr baixo, interno::Ssl ssl) : baixo_(std::move(baixo)), ssl_(std::move(ssl)) {
    BIO* entrada = BIO_new(BIO_s_mem());
    BIO* saida = BIO_new(BIO_s_mem());
    if (entrada) BIO_set_mem_eof_return(entrada, -1);
    if (saida) BIO_set_mem_eof_return(saida, -1);
    entrada_ = entrada;
    saida_ = saida;
    if (ssl_ && entrada && saida) {
      SSL_set_bio(ssl_.get(), entrada, saida);  // the SSL object owns both from here
      SSL_set_app_data(ssl_.get(), this);
    } else {
      BIO_free(entrada);
      BIO_free(saida);
      entrada_ = saida_ = nullptr;
    }
  }

  ~FluxoTLSImpl() override { fechar(); }

  bool pronto() const { return ssl_ && entrada_ && saida_; }

  void definirVerificacao(std::function<base::Vazio(const std::vector<base::Bytes>&)> f) { verificar_ = std::move(f); }

  // Runs on the caller's thread before the stream is shared, so no lock is needed.
  [[nodiscard]] base::Vazio apertoDeMaos() {
    std::vector<std::uint8_t> buf(tamanhoLeitura);
    for (;;) {
      ERR_clear_error();
      int r = SSL_do_handshake(ssl_.get());
      int e = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), r);
      std::string texto;
      if (e != SSL_ERROR_NONE && e != SSL_ERROR_WANT_READ) texto = erroOpenSSL("handshake failure");
      base::Bytes saida = tirarSaida();
      if (!saida.empty()) {
        // An alert after a failure is a courtesy; the failure itself is what we report.
        auto w = baixo_->escrever(saida);
        if (!w && texto.empty()) return base::falha(w.error());
      }
      if (r == 1) break;
      if (e == SSL_ERROR_WANT_READ) {
        auto n = baixo_->ler(buf);
        if (!n) return base::falha(n.error());
        // A memory BIO refuses bytes only when memory runs out.
        if (BIO_write(entrada_, buf.data(), static_cast<int>(*n)) != static_cast<int>(*n))
          return base::falha(erroOpenSSL("tls: BIO_write"));
        continue;
      }
      if (erroVerificacao_) return base::falha(*erroVerificacao_);
      return base::falha(texto);
    }
    if (X509* par = SSL_get0_peer_certificate(ssl_.get())) certPar_ = derDe(par);
    apertoFeito_ = true;
    return {};
  }

  base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override {
    if (destino.empty()) return std::size_t{0};
    for (;;) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      if (erroLeitura_) return base::falha(*erroLeitura_);
      std::size_t n = 0;
      int r, e;
      bool temSaida;
      std::string texto;
      {
        std::lock_guard l(muSsl_);
        ERR_clear_error();
        r = SSL_read_ex(ssl_.get(), destino.data(), destino.size(), &n);
        e = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), r);
        if (e == SSL_ERROR_SSL || e == SSL_ERROR_SYSCALL) texto = erroOpenSSL("read failure");
        temSaida = BIO_ctrl_pending(saida_) > 0;
      }
      // Key-update answers and alerts that reading produced go out through the write path.
      if (temSaida) escoar();
      if (r == 1) return n;
      if (e == SSL_ERROR_WANT_READ) {
        if (bufLeitura_.empty()) bufLeitura_.resize(tamanhoLeitura);
        auto m = baixo_->ler(bufLeitura_);
        if (!m) {
          if (fechado_.load()) return base::falha(base::Erro::fechado());
          // Without close_notify only a cut between records can pass for an end; a cut inside one
          // lost bytes the peer sent (and, above, perhaps the rest of a frame).
          if (m.error().e(base::TipoErro::Fim) && registroPelaMetade()) return base::falha(base::Erro::fimInesperado());
          return base::falha(m.error());
        }
        std::lock_guard l(muSsl_);
        if (BIO_write(entrada_, bufLeitura_.data(), static_cast<int>(*m)) != static_cast<int>(*m))
          return base::falha(erroOpenSSL("tls: BIO_write"));
        continue;
      }
      if (e == SSL_ERROR_ZERO_RETURN) {
        erroLeitura_ = base::Erro::fim();
      } else {
        erroLeitura_ = base::Erro(texto);
      }
      return base::falha(*erroLeitura_);
    }
  }

  base::Resultado<std::size_t> escrever(base::Visao dados) override {
    if (fechado_.load()) return base::falha(base::Erro::fechado());
    tomarEscrita();
    std::size_t feito = 0;
    while (feito < dados.size() && !erroEscrita_) {
      std::size_t n = std::min(blocoEscrita, dados.size() - feito);
      base::Bytes saida;
      {
        std::lock_guard l(muSsl_);
        ERR_clear_error();
        std::size_t escrito = 0;
        if (fechado_.load())
          erroEscrita_ = base::Erro::fechado();
        else if (SSL_write_ex(ssl_.get(), dados.data() + feito, n, &escrito) != 1)
          erroEscrita_ = base::Erro(erroOpenSSL("write failure"));
        saida = tirarSaida();
      }
      if (!saida.empty()) enviarBaixo(saida);
      if (!erroEscrita_) feito += n;
    }
    std::optional<base::Erro> erro = erroEscrita_;
    soltarEscritaEnviando();
    if (erro) {
      if (fechado_.load()) return base::falha(base::Erro::fechado());
      return base::falha(*erro);
    }
    return feito;
  }

  void fechar() override {
    if (fechado_.exchange(true)) return;
    if (apertoFeito_ && pronto()) {
      // The deadline also frees a writer stuck beneath, so waiting for the slot is bounded.
      baixo_->definirPrazoEscrita(Relogio::now() + esperaAvisoFim);
      tomarEscrita();
      if (!erroEscrita_) {
        base::Bytes saida;
        {
          std::lock_guard l(muSsl_);
          ERR_clear_error();
          SSL_shutdown(ssl_.get());
          ERR_clear_error();
          saida = tirarSaida();
        }
        if (!saida.empty()) (void)baixo_->escrever(saida);
      }
      {
        std::lock_guard l(muEstado_);
        escrevendo_ = false;
        pendente_ = false;
      }
      cvEscrita_.notify_all();
    }
    baixo_->fechar();
  }

  void definirPrazo(Instante t) override { baixo_->definirPrazo(t); }
  void definirPrazoLeitura(Instante t) override { baixo_->definirPrazoLeitura(t); }
  void definirPrazoEscrita(Instante t) override { baixo_->definirPrazoEscrita(t); }
  std::string enderecoLocal() const override { return baixo_->enderecoLocal(); }
  std::string enderecoRemoto() const override { return baixo_->enderecoRemoto(); }
  base::Bytes certificadoPar() const override { return certPar_; }

  // Called by OpenSSL during the handshake, on the handshake's thread.
  int verificarNoAperto(X509_STORE_CTX* x) {
    if (!verificar_) return 1;
    std::vector<base::Bytes> cadeia;
    if (STACK_OF(X509)* sk = X509_STORE_CTX_get0_untrusted(x)) {
      for (int i = 0; i < sk_X509_num(sk); ++i) cadeia.push_back(derDe(sk_X509_value(sk, i)));
    }
    if (X509* folha = X509_STORE_CTX_get0_cert(x)) {
      base::Bytes d = derDe(folha);
      if (cadeia.empty() || cadeia.front() != d) cadeia.insert(cadeia.begin(), std::move(d));
    }
    base::Vazio r;
    try {
      r = verificar_(cadeia);
    } catch (const std::exception& ex) {
      r = base::falha(std::string("tls: ") + ex.what());
    } catch (...) {
      r = base::falha("tls: verificação do certificado falhou");
    }
    if (r) return 1;
    erroVerificacao_ = r.error();
    X509_STORE_CTX_set_error(x, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }

 private:
  // Caller holds muSsl_ (or is the handshake).
  base::Bytes tirarSaida() {
    base::Bytes b(BIO_ctrl_pending(saida_));
    if (!b.empty()) {
      int n = BIO_read(saida_, b.data(), static_cast<int>(b.size()));
      b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    return b;
  }

  // Reader only: part of a record has come in and waits for the rest.
  bool registroPelaMetade() {
    std::lock_guard l(muSsl_);
    return BIO_ctrl_pending(entrada_) > 0 || SSL_has_pending(ssl_.get()) == 1;
  }

  // With the write slot held.
  void enviarBaixo(const base::Bytes& b) {
    if (erroEscrita_) return;
    auto r = baixo_->escrever(b);
    if (!r) erroEscrita_ = r.error();
  }

  void tomarEscrita() {
    std::unique_lock l(muEstado_);
    cvEscrita_.wait(l, [&] { return !escrevendo_; });
    escrevendo_ = true;
  }

  // Takes the slot only if it is free; otherwise leaves the ciphertext to the holder.
  bool tentarEscrita() {
    std::lock_guard l(muEstado_);
    if (escrevendo_) {
      pendente_ = true;
      return false;
    }
    escrevendo_ = true;
    return true;
  }

  // Releases the slot, first sending whatever was left for the holder meanwhile. The check and
  // the release are one step under muEstado_, so nothing left behind can be stranded.
  void soltarEscritaEnviando() {
    for (;;) {
      {
        std::lock_guard l(muEstado_);
        if (!pendente_) {
          escrevendo_ = false;
          break;
        }
        pendente_ = false;
      }
      base::Bytes saida;
      {
        std::lock_guard l(muSsl_);
        saida = tirarSaida();
      }
      if (!saida.empty()) enviarBaixo(saida);
    }
    cvEscrita_.notify_one();
  }

  // The reader never waits for the slot: a writer blocked beneath could be waiting for the peer,
  // and the peer for us to read.
  void escoar() {
    if (!tentarEscrita()) return;
    base::Bytes saida;
    {
      std::lock_guard l(muSsl_);
      saida = tirarSaida();
    }
    if (!saida.empty()) enviarBaixo(saida);
    soltarEscritaEnviando();
  }

  FluxoPtr baixo_;
  interno::Ssl ssl_;
  BIO* entrada_ = nullptr;  // owned by ssl_
  BIO* saida_ = nullptr;    // owned by ssl_
  std::function<base::Vazio(const std::vector<base::Bytes>&)> verificar_;
  std::optional<base::Erro> erroVerificacao_;
  base::Bytes certPar_;
  bool apertoFeito_ = false;

  std::mutex muSsl_;
  std::mutex muEstado_;
  std::condition_variable cvEscrita_;
  bool escrevendo_ = false;                // the write slot is taken
  bool pendente_ = false;                  // ciphertext was left for the slot's holder
  std::optional<base::Erro> erroEscrita_;  // with the slot held
  std::optional<base::Erro> erroLeitura_;  // reader only
  std::vector<std::uint8_t> bufLeitura_;   // reader only
  std::atomic<bool> fechado_{false};
};

int verificarCadeia(X509_STORE_CTX* x, void*) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(x, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* f = ssl ? static_cast<FluxoTLSImpl*>(SSL_get_app_data(ssl)) : nullptr;
  return f ? f->verificarNoAperto(x) : 0;
}

base::Resultado<std::unique_ptr<FluxoTLS>> iniciar(std::unique_ptr<FluxoTLSImpl> f) {
  if (!f->pronto()) return base::falha(erroOpenSSL("cannot create connection"));
  auto r = f->apertoDeMaos();
  if (!r) return base::falha(r.error());
  return std::unique_ptr<FluxoTLS>(std::move(f));
}

}  // namespace

base::Resultado<std::unique_ptr<FluxoTLS>> clienteTLS(FluxoPtr baixo, const ConfigTLSCliente& config) {
  const auto& ctx = contextoCliente();
  if (!ctx) return base::falha(ctx.error());
  interno::Ssl ssl(SSL_new(ctx->get()));
  if (ssl) {
    SSL_set_connect_state(ssl.get());
    if (!config.nomeServidor.empty() && !ehIP(config.nomeServidor))
      SSL_set_tlsext_host_name(ssl.get(), config.nomeServidor.c_str());
  }
  auto f = std::make_unique<FluxoTLSImpl>(std::move(baixo), std::move(ssl));
  f->definirVerificacao(config.verificar);
  auto r = iniciar(std::move(f));
  if (r && config.concluido) config.concluido((*r)->certificadoPar());
  return r;
}

base::Resultado<std::unique_ptr<FluxoTLS>> servidorTLS(FluxoPtr baixo, const IdentidadeTLS& identidade) {
  auto novo = novoContexto(false);
  if (!novo) return base::falha(novo.error());
  interno::SslCtx ctx = std::move(*novo);
  interno::Bio bc(
      BIO_new_mem_buf(identidade.certificadoPem.data(), static_cast<int>(identidade.certificadoPem.size())));
  interno::Bio bk(BIO_new_mem_buf(identidade.chavePem.data(), static_cast<int>(identidade.chavePem.size())));
  interno::Certificado cert(bc ? PEM_read_bio_X509(bc.get(), nullptr, nullptr, nullptr) : nullptr);
  interno::Chave chave(bk ? PEM_read_bio_PrivateKey(bk.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert || !chave || SSL_CTX_use_certificate(ctx.get(), cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), chave.get()) != 1 || SSL_CTX_check_private_key(ctx.get()) != 1) {
    ERR_clear_error();
    return base::falha("identidade TLS inválida");
  }
  interno::Ssl ssl(SSL_new(ctx.get()));
  if (ssl) SSL_set_accept_state(ssl.get());
  return iniciar(std::make_unique<FluxoTLSImpl>(std::move(baixo), std::move(ssl)));
}

base::Resultado<std::unique_ptr<FluxoTLS>> discarTLS(const std::string& endereco, ConfigTLSCliente config,
                                                     std::chrono::milliseconds limite) {
  const Instante fim = Relogio::now() + limite;
  auto tcp = discar(endereco, limite);
  if (!tcp) return base::falha(tcp.error());
  if (config.nomeServidor.empty()) {
    auto hp = base::separarHostPorta(endereco);
    if (hp) config.nomeServidor = hp->first;
  }
  // One limit covers the dial and the handshake; the session itself then runs without it.
  (*tcp)->definirPrazo(fim);
  auto tls = clienteTLS(std::move(*tcp), config);
  if (!tls) return base::falha(tls.error());
  (*tls)->definirPrazo(semPrazo);
  return tls;
}

}  // namespace rede

// The TLS glue as a client, with the pinning hook, over a stream the input controls. Two ways in:
//  - raw: the input is all the "server" ever sends, in reads of a size the input picks;
//  - through a real TLS 1.3 server in this process, whose bytes the input flips at chosen places,
//    cuts short, follows with application data and then with bytes of its own.
// Whatever comes, the handshake ends in a stream or an error with a text, never a crash; a pin is
// learnt only after a completed handshake and only of the certificate the server holds; a
// handshake against a different pin never completes; and what the client reads after the
// handshake is exactly what the server wrote, or an error.
// Input: flags, then for the real server: edit count, [pos hi, pos lo, xor] edits, cut (2
// bytes), application data length and data, and the rest as bytes appended after all that.
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apoio/fluxo_memoria.hpp"
#include "rede/tls.hpp"
#include "seguranca/seguranca.hpp"

namespace {

struct Servidor {
  SSL_CTX* ctx = nullptr;
  base::Bytes der;
  std::string impressao;
};

// One key and certificate for the whole run: making them per input would cost more than the rest.
const Servidor& servidor() {
  static const Servidor s = [] {
    Servidor r;
    auto id = rede::gerarIdentidade("fuzz");
    if (!id) __builtin_trap();
    r.der = *rede::derDoCertificado(id->certificadoPem);
    r.impressao = seguranca::Impressao(r.der);
    r.ctx = SSL_CTX_new(TLS_server_method());
    BIO* bc = BIO_new_mem_buf(id->certificadoPem.data(), int(id->certificadoPem.size()));
    BIO* bk = BIO_new_mem_buf(id->chavePem.data(), int(id->chavePem.size()));
    X509* cert = PEM_read_bio_X509(bc, nullptr, nullptr, nullptr);
    EVP_PKEY* chave = PEM_read_bio_PrivateKey(bk, nullptr, nullptr, nullptr);
    if (!cert || !chave || SSL_CTX_use_certificate(r.ctx, cert) != 1 || SSL_CTX_use_PrivateKey(r.ctx, chave) != 1)
      __builtin_trap();
    SSL_CTX_set_min_proto_version(r.ctx, TLS1_3_VERSION);
    X509_free(cert);
    EVP_PKEY_free(chave);
    BIO_free(bc);
    BIO_free(bk);
    return r;
  }();
  return s;
}

// What the server side did, kept by the caller: the stream itself goes with a failed handshake.
struct Feito {
  base::Bytes enviado;  // application data the server wrote
  bool editado = false;
};

struct Edicao {
  std::size_t pos;
  std::uint8_t mascara;
};

// The far end of the client's stream: a server SSL object over memory BIOs, run each time the
// client writes, its output edited on the way as the input says.
class FluxoServidor final : public rede::Fluxo {
 public:
  FluxoServidor(Feito& feito, std::vector<Edicao> edicoes, std::size_t corte, base::Bytes aplicacao, base::Bytes cauda,
                bool bilhetes, std::size_t porLeitura)
      : feito_(feito),
        ssl_(SSL_new(servidor().ctx), SSL_free),
        edicoes_(std::move(edicoes)),
        corte_(corte),
        aplicacao_(std::move(aplicacao)),
        cauda_(std::move(cauda)),
        porLeitura_(porLeitura) {
    BIO* e = BIO_new(BIO_s_mem());
    BIO* s = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(e, -1);
    SSL_set_bio(ssl_.get(), e, s);
    saidaSrv_ = s;
    SSL_set_accept_state(ssl_.get());
    SSL_set_num_tickets(ssl_.get(), bilhetes ? 2 : 0);
  }

  base::Resultado<std::size_t> ler(std::span<std::uint8_t> destino) override {
    if (fechado_) return base::falha(base::Erro::fechado());
    if (pos_ >= paraCliente_.size()) return base::falha(base::Erro::fim());
    std::size_t n = std::min({destino.size(), paraCliente_.size() - pos_, porLeitura_});
    std::copy_n(paraCliente_.begin() + std::ptrdiff_t(pos_), n, destino.begin());
    pos_ += n;
    return n;
  }

  base::Resultado<std::size_t> escrever(base::Visao dados) override {
    if (fechado_) return base::falha(base::Erro::fechado());
    BIO_write(SSL_get_rbio(ssl_.get()), dados.data(), int(dados.size()));
    if (!pronto_) {
      if (SSL_do_handshake(ssl_.get()) == 1) {
        pronto_ = true;
        if (!aplicacao_.empty()) {
          std::size_t escrito = 0;
          if (SSL_write_ex(ssl_.get(), aplicacao_.data(), aplicacao_.size(), &escrito) == 1)
            feito_.enviado = aplicacao_;
        }
      }
    } else {
      std::uint8_t lixo[4096];
      std::size_t n;
      while (SSL_read_ex(ssl_.get(), lixo, sizeof lixo, &n) == 1) {
      }
    }
    ERR_clear_error();
    recolher();
    if (pronto_ && !caudaPosta_) {
      caudaPosta_ = true;
      for (auto b : cauda_) por(b);
    }
    return dados.size();
  }

  void fechar() override { fechado_ = true; }
  void definirPrazo(rede::Instante) override {}
  void definirPrazoLeitura(rede::Instante) override {}
  void definirPrazoEscrita(rede::Instante) override {}
  std::string enderecoLocal() const override { return "memoria"; }
  std::string enderecoRemoto() const override { return "memoria"; }

 private:
  void recolher() {
    std::uint8_t buf[4096];
    int n;
    while ((n = BIO_read(saidaSrv_, buf, sizeof buf)) > 0)
      for (int i = 0; i < n; ++i) por(buf[i]);
  }
  void por(std::uint8_t b) {
    if (total_ >= corte_) {
      feito_.editado = true;
      return;
    }
    for (const auto& e : edicoes_)
      if (e.pos == total_ && e.mascara) b ^= e.mascara, feito_.editado = true;
    paraCliente_.push_back(b);
    ++total_;
  }

  Feito& feito_;
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl_;
  BIO* saidaSrv_ = nullptr;
  std::vector<Edicao> edicoes_;
  std::size_t corte_;
  base::Bytes aplicacao_, cauda_;
  std::size_t porLeitura_;
  base::Bytes paraCliente_;
  std::size_t pos_ = 0, total_ = 0;
  bool pronto_ = false, caudaPosta_ = false, fechado_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho < 1) return 0;
  const std::uint8_t flags = dados[0];
  ++dados, --tamanho;
  const auto& srv = servidor();
  const std::size_t porLeitura = (flags >> 4) == 0 ? SIZE_MAX : std::size_t(flags >> 4) * 37;

  // The pin: learn on first contact, the server's own, another one, or no hook at all.
  const int modoPin = (flags >> 1) & 3;
  const std::string esperada = modoPin == 1 ? srv.impressao : modoPin == 2 ? std::string(64, 'a') : "";
  std::vector<std::string> aprendidas;
  rede::ConfigTLSCliente config =
      modoPin == 3 ? seguranca::ConfigPontaCliente()
                   : seguranca::ConfigCliente(esperada, [&](const std::string& s) { aprendidas.push_back(s); });

  if (flags & 1) {
    auto f = std::make_unique<testes::FluxoMemoria>(base::Bytes(dados, dados + tamanho), porLeitura);
    auto c = rede::clienteTLS(std::move(f), config);
    if (c || c.error().texto.empty() || !aprendidas.empty()) __builtin_trap();
    return 0;
  }

  std::size_t i = 0;
  auto byte = [&]() -> std::uint8_t { return i < tamanho ? dados[i++] : 0; };
  std::vector<Edicao> edicoes(byte() & 7);
  for (auto& e : edicoes) {
    e.pos = std::size_t(byte()) << 8;
    e.pos |= byte();
    e.mascara = byte();
  }
  std::size_t corte = std::size_t(byte()) << 8;
  corte |= byte();
  if (corte == 0 || corte == 0xFFFF) corte = SIZE_MAX;
  const std::size_t pedidos = byte() * 16u;
  const std::size_t nApl = std::min(pedidos, tamanho - std::min(i, tamanho));
  base::Bytes aplicacao(dados + i, dados + i + nApl);
  i += nApl;
  base::Bytes cauda(dados + std::min(i, tamanho), dados + tamanho);

  Feito lado;
  auto dono = std::make_unique<FluxoServidor>(lado, std::move(edicoes), corte, std::move(aplicacao), std::move(cauda),
                                              flags & 8, porLeitura);
  auto c = rede::clienteTLS(std::move(dono), config);
  if (!c) {
    if (c.error().texto.empty() || !aprendidas.empty()) __builtin_trap();
    // Unedited, the only reason to fail is a pin that does not match.
    if (!lado.editado && modoPin != 2) __builtin_trap();
    return 0;
  }
  if (modoPin == 2) __builtin_trap();
  if ((*c)->certificadoPar() != srv.der) __builtin_trap();
  if (modoPin == 0 && (aprendidas.size() != 1 || aprendidas[0] != srv.impressao)) __builtin_trap();
  if (modoPin != 0 && !aprendidas.empty()) __builtin_trap();

  // The client also writes after the handshake, so the server side runs its read path.
  (void)(*c)->escrever(base::visao(std::string("ola")));
  base::Bytes lido;
  std::uint8_t buf[1024];
  for (int k = 0; k < 256; ++k) {
    auto n = (*c)->ler(buf);
    if (!n) {
      if (n.error().texto.empty()) __builtin_trap();
      break;
    }
    lido.insert(lido.end(), buf, buf + *n);
    if (lido.size() > lado.enviado.size()) __builtin_trap();
  }
  // Records are authenticated: whatever was read is what the server wrote, edits or not.
  if (!std::equal(lido.begin(), lido.end(), lado.enviado.begin())) __builtin_trap();
  (*c)->fechar();
  return 0;
}

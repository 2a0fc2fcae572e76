// TLS 1.3 key updates while both directions are busy. The peer asks for one again and again, and
// each request obliges us to send a KeyUpdate of our own before our next application data.
// OpenSSL seals that answer late: inside the SSL_read that meets the next request, or ahead of
// the next SSL_write. The first kind is ciphertext our reader produces while a writer is sending;
// it has to go out through the write path after every record sealed under the old keys and before
// any sealed under the new ones, or the peer cannot open what follows.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "comum/dados.hpp"
#include "pares.hpp"

using namespace std::chrono_literals;

namespace {

// Under a sanitizer every byte costs many times more; a quarter still makes some sixty requests.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t volume = 4u << 20;
#else
constexpr std::size_t volume = 16u << 20;
#endif
constexpr std::size_t blocoPonta = 16 << 10;        // plaintext per SSL_write of the peer
constexpr std::size_t intervaloPedidos = 64 << 10;  // the peer asks for an update every this many bytes sent
constexpr std::size_t saidaMaxima = 256 << 10;      // ciphertext the peer lets wait for the stream

std::string erroSsl(const char* onde) {
  char texto[256] = "";
  ERR_error_string_n(ERR_get_error(), texto, sizeof texto);
  ERR_clear_error();
  return std::string(onde) + ": " + texto;
}

// The peer, as client, on OpenSSL alone. One thread owns the SSL object and never blocks on the
// stream; two more carry ciphertext between it and the stream, so that it takes in everything we
// send even while what it sends is waiting, as a full-duplex peer does. A peer that stopped
// reading while it could not write would deadlock with any TLS that answers from its reader.
class PontaOpenSSL {
 public:
  // Sends `enviar` bytes and expects `receber`.
  PontaOpenSSL(rede::FluxoPtr f, std::size_t enviar, std::size_t receber)
      : f_(std::move(f)), total_(enviar), receber_(receber) {
    tLer_ = std::thread([this] { lerDoFluxo(); });
    tEscrever_ = std::thread([this] { escreverNoFluxo(); });
    tMotor_ = std::thread([this] {
      auto r = rodar();
      // A peer that gave up closes, so that our side fails instead of waiting.
      if (!completo_) f_->fechar();
      resultado_.set_value(r);
    });
  }
  ~PontaOpenSSL() {
    {
      std::lock_guard l(mu_);
      parar_ = true;
    }
    cv_.notify_all();
    f_->fechar();
    tMotor_.join();
    tLer_.join();
    tEscrever_.join();
  }
  PontaOpenSSL(const PontaOpenSSL&) = delete;
  PontaOpenSSL& operator=(const PontaOpenSSL&) = delete;

  int pedidos() const { return pedidos_.load(); }
  // KeyUpdates received before the last byte of data.
  int respostas() const { return respostas_.load(); }
  // Once all data has arrived: the digest of it; or what stopped the peer before.
  std::future<std::string> resultado() { return resultado_.get_future(); }

 private:
  static void observar(int escrita, int, int tipo, const void* buf, std::size_t n, SSL*, void* arg) {
    if (!escrita && tipo == SSL3_RT_HANDSHAKE && n > 0 && *static_cast<const std::uint8_t*>(buf) == SSL3_MT_KEY_UPDATE)
      ++static_cast<PontaOpenSSL*>(arg)->respostas_;
  }

  void lerDoFluxo() {
    std::vector<std::uint8_t> buf(64 << 10);
    for (;;) {
      auto n = f_->ler(buf);
      std::lock_guard l(mu_);
      if (!n) {
        fimFluxo_ = true;
        cv_.notify_all();
        return;
      }
      entrada_.insert(entrada_.end(), buf.begin(), buf.begin() + static_cast<long>(*n));
      cv_.notify_all();
    }
  }

  void escreverNoFluxo() {
    std::unique_lock l(mu_);
    for (;;) {
      cv_.wait(l, [&] { return parar_ || !saida_.empty(); });
      if (parar_) return;
      base::Bytes b;
      b.swap(saida_);
      emEscrita_ = b.size();
      l.unlock();
      bool ok = bool(f_->escrever(b));
      l.lock();
      emEscrita_ = 0;
      cv_.notify_all();
      if (!ok) return;
    }
  }

  std::size_t pendente() const { return saida_.size() + emEscrita_; }  // with mu_ held

  std::string rodar() {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    BIO* entrada = BIO_new(BIO_s_mem());
    BIO* saida = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl.get(), entrada, saida);
    SSL_set_connect_state(ssl.get());
    SSL_set_msg_callback(ssl.get(), observar);
    SSL_set_msg_callback_arg(ssl.get(), this);

    testes::Sha256 recebido;
    testes::Gerador gerador(2);
    std::vector<std::uint8_t> buf(64 << 10);
    std::size_t enviado = 0, recebidos = 0;
    bool pronto = false;
    // Moves what SSL sealed to the stream's queue; tells whether there is room for more.
    auto despachar = [&] {
      base::Bytes b(BIO_ctrl_pending(saida));
      if (!b.empty()) BIO_read(saida, b.data(), static_cast<int>(b.size()));
      std::lock_guard l(mu_);
      saida_.insert(saida_.end(), b.begin(), b.end());
      cv_.notify_all();
      return pendente() < saidaMaxima;
    };

    // The client speaks first.
    if (int r = SSL_do_handshake(ssl.get()); SSL_get_error(ssl.get(), r) != SSL_ERROR_WANT_READ)
      return erroSsl("handshake");
    despachar();
    std::unique_lock l(mu_);
    for (;;) {
      cv_.wait(l, [&] {
        return parar_ || fimFluxo_ || !entrada_.empty() || (pronto && enviado < total_ && pendente() < saidaMaxima);
      });
      if (parar_) return "interrompida";
      base::Bytes chegou;
      chegou.swap(entrada_);
      const bool fimFluxo = fimFluxo_;
      l.unlock();
      if (!chegou.empty()) BIO_write(entrada, chegou.data(), static_cast<int>(chegou.size()));
      if (!pronto) {
        int r = SSL_do_handshake(ssl.get());
        if (r == 1)
          pronto = true;
        else if (SSL_get_error(ssl.get(), r) != SSL_ERROR_WANT_READ)
          return erroSsl("handshake");
      }
      while (pronto && recebidos < receber_) {
        std::size_t n = 0;
        int r = SSL_read_ex(ssl.get(), buf.data(), std::min(buf.size(), receber_ - recebidos), &n);
        if (r == 1) {
          recebido.por(std::span(buf).first(n));
          recebidos += n;
          continue;
        }
        int e = SSL_get_error(ssl.get(), r);
        if (e == SSL_ERROR_WANT_READ) break;
        if (e == SSL_ERROR_ZERO_RETURN) return "close_notify after " + std::to_string(recebidos) + " bytes";
        return erroSsl("read");
      }
      // The answers counted from here on would have come too late.
      if (recebidos == receber_) {
        completo_ = true;
        return recebido.fim();
      }
      bool espaco = despachar();
      while (pronto && enviado < total_ && espaco) {
        // Only ahead of more data: every request is in the stream before the data our reader waits for.
        if (enviado > 0 && enviado % intervaloPedidos == 0) {
          if (SSL_key_update(ssl.get(), SSL_KEY_UPDATE_REQUESTED) != 1) return erroSsl("key update");
          ++pedidos_;
        }
        std::size_t n = std::min(blocoPonta, total_ - enviado);
        gerador.encher(std::span(buf).first(n));
        std::size_t escrito = 0;
        if (SSL_write_ex(ssl.get(), buf.data(), n, &escrito) != 1) return erroSsl("write");
        enviado += n;
        espaco = despachar();
      }
      l.lock();
      if (fimFluxo && entrada_.empty()) return "the stream ended after " + std::to_string(recebidos) + " bytes";
    }
  }

  rede::FluxoPtr f_;
  const std::size_t total_, receber_;
  std::atomic<int> pedidos_{0}, respostas_{0};
  std::promise<std::string> resultado_;
  bool completo_ = false;  // engine thread only

  std::mutex mu_;
  std::condition_variable cv_;
  base::Bytes entrada_, saida_;  // ciphertext from and to the stream
  std::size_t emEscrita_ = 0;    // taken from saida_, not yet written
  bool fimFluxo_ = false, parar_ = false;

  std::thread tLer_, tEscrever_, tMotor_;
};

std::string resumoDe(std::uint64_t semente, std::size_t total) {
  testes::Gerador g(semente);
  testes::Sha256 h;
  std::vector<std::uint8_t> b(64 << 10);
  for (std::size_t feito = 0; feito < total; feito += b.size()) {
    auto p = std::span(b).first(std::min(b.size(), total - feito));
    g.encher(p);
    h.por(p);
  }
  return h.fim();
}

class AtualizacaoDeChaves : public ::testing::TestWithParam<testes::ParFluxos (*)()> {};

TEST_P(AtualizacaoDeChaves, PedidasSemPararComLeitorEEscritorAtivos) {
  constexpr std::size_t cauda = 1000;  // written once every request has been read
  auto baixo = GetParam()();
  ASSERT_TRUE(baixo.a && baixo.b);
  PontaOpenSSL ponta(std::move(baixo.a), volume, volume + cauda);
  auto s = rede::servidorTLS(std::move(baixo.b), testes::identidadeTeste());
  ASSERT_TRUE(s) << s.error().texto;
  rede::Fluxo& f = **s;
  f.definirPrazoLeitura(rede::Relogio::now() + 300s);  // only against a hang

  testes::Gerador nosso(1);
  testes::Sha256 enviado;
  bool escreveu = false;
  std::thread escritor([&] {
    const std::size_t tamanhos[] = {1, 700, 16384, 65537, 262144, 5};
    base::Bytes buf(262144);
    std::size_t feito = 0;
    for (std::size_t i = 0; feito < volume; ++i) {
      auto b = std::span(buf).first(std::min(tamanhos[i % std::size(tamanhos)], volume - feito));
      nosso.encher(b);
      enviado.por(b);
      if (!f.escrever(b)) return;
      feito += b.size();
    }
    escreveu = true;
  });
  const std::string lido = testes::lerResumindo(f, volume);
  escritor.join();
  EXPECT_EQ(lido, resumoDe(2, volume));
  auto recebido = ponta.resultado();
  if (!escreveu) {
    bool parou = recebido.wait_for(10s) == std::future_status::ready;
    FAIL() << "the writer failed; the peer: " << (parou ? recebido.get() : "still running");
  }

  // Every request has been read, so every answer must reach the peer ahead of these bytes.
  base::Bytes fim(cauda);
  nosso.encher(fim);
  enviado.por(fim);
  ASSERT_TRUE(f.escrever(fim));
  // The peer is waited for before closing: a direct connection drops on closing what the peer has
  // not acknowledged yet.
  ASSERT_EQ(recebido.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(recebido.get(), enviado.fim());
  EXPECT_EQ(ponta.pedidos(), int(volume / intervaloPedidos) - 1);
  EXPECT_EQ(ponta.respostas(), ponta.pedidos());
  f.fechar();
}

INSTANTIATE_TEST_SUITE_P(Sobre, AtualizacaoDeChaves, ::testing::Values(&testes::parTCP, &testes::parConn),
                         [](const auto& i) { return std::string(i.index == 0 ? "TCP" : "Conn"); });

}  // namespace

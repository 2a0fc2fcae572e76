// AES-256-GCM under a random per-user master key, kept in the desktop session's Secret Service
// where there is one and otherwise owner-only in the local data folder. The working key is derived
// from the master key and the machine GUID, so a copy of both taken to another computer does not
// open; the entropy is authenticated, not encrypted.
//
// Blob: version byte, 12-byte nonce, ciphertext, 16-byte tag.
#include "plataforma/selado.hpp"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/descritor.hpp"
#include "base/errno.hpp"
#include "base/hex.hpp"
#include "base/log.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/linux/chaveiro.hpp"
#include "plataforma/maquina.hpp"
#include "plataforma/pastas.hpp"

namespace plataforma {
namespace {

constexpr std::uint8_t versaoSelo = 1;
constexpr std::size_t tamanhoChave = 32;  // AES-256
constexpr std::size_t tamanhoNonce = 12;  // GCM's natural nonce size
constexpr std::size_t tamanhoTag = 16;
constexpr std::size_t cabecalho = 1 + tamanhoNonce;
constexpr std::string_view saltSelo = "TavelQuimora selado v1";

using Chave = std::array<std::uint8_t, tamanhoChave>;

// Wipes a key on every path out of scope.
struct ChaveLimpa {
  Chave k{};
  ~ChaveLimpa() { OPENSSL_cleanse(k.data(), k.size()); }
};

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)>;

std::string pastaSelo() {
  auto base = pastaDadosLocais();
  return base.empty() ? std::string() : base + "/TavelQuimora";
}

// The master key's file: whether one is there, read into `chave`. One of the wrong size opens
// nothing sealed with it, now or later: it is kept aside for whoever wants to look, and counts as
// none (a saved login then has to be entered again).
[[nodiscard]] base::Resultado<bool> lerChaveDoArquivo(const std::string& caminho, Chave& chave) {
  auto lido = lerArquivo(caminho, tamanhoChave + 1);
  if (!lido) {
    if (::access(caminho.c_str(), F_OK) == 0) return base::falha(lido.error());  // there, but not ours to read
    return false;
  }
  const bool inteira = lido->size() == tamanhoChave;
  if (inteira) std::copy(lido->begin(), lido->end(), chave.begin());
  OPENSSL_cleanse(lido->data(), lido->size());
  if (inteira) return true;
  auto guardada = guardarDeLado(caminho);
  if (!guardada) return base::falha("selado: chave mestra danificada em " + caminho + ": " + guardada.error().texto);
  base::registrar("selado: a chave mestra estava danificada e foi guardada como " + *guardada +
                  "; uma nova foi criada");
  return false;
}

// The master key kept in the file, created on first use. Two processes (or threads) creating it
// at once both end up with the one that reached the disk first: a new key is linked into place,
// which fails when the name already exists, and the key is always read back from the file.
[[nodiscard]] base::Vazio chaveDoArquivo(const std::string& caminho, Chave& chave) {
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    auto lida = lerChaveDoArquivo(caminho, chave);
    if (!lida) return base::falha(lida.error());
    if (*lida) return {};
    ChaveLimpa nova;
    if (RAND_bytes(nova.k.data(), static_cast<int>(nova.k.size())) != 1)
      return base::falha("selado: sem fonte aleatória");
    // Whether or not this one wins, the next round reads whatever key is in place.
    std::string_view bytes(reinterpret_cast<const char*>(nova.k.data()), nova.k.size());
    if (auto r = criarPrivadoUmaVez(caminho, bytes); !r) return r;
  }
  return base::falha("selado: não foi possível criar a chave mestra em " + caminho);
}

// In the Secret Service the key is kept as hexadecimal text, under a name and label of its own.
constexpr std::string_view nomeNoChaveiro = "chave-mestra";
constexpr std::string_view rotuloNoChaveiro = "Tavel Quimora: chave do login salvo";
// Longest wait for another process creating the key in the service: its calls are bounded by the
// service's own deadline, and one stopped while holding the lock must not stop us with it.
constexpr auto esperaTrava = std::chrono::seconds(20);

// Why the key stays in the file, said once per process (a headless run has no service every
// time); false, for "not in the service".
bool usarArquivo(const base::Erro& e) {
  static std::atomic<bool> dito{false};
  if (!dito.exchange(true)) base::registrar("selado: " + e.texto + "; a chave mestra fica em arquivo");
  return false;
}

// A key as the service keeps it; false for text that is no key of ours.
bool decodificar(const base::Segredo& texto, Chave& chave) {
  if (texto.size() != 2 * tamanhoChave) return false;
  auto bytes = base::deHex(texto.ver());
  if (!bytes) return false;
  std::copy(bytes->begin(), bytes->end(), chave.begin());
  OPENSSL_cleanse(bytes->data(), bytes->size());
  return true;
}

// Holds an exclusive flock on a file in the private folder while it lives.
[[nodiscard]] base::Resultado<base::Descritor> travar(const std::string& caminho) {
  base::Descritor fd(::open(caminho.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valido()) return base::falha("open " + caminho + ": " + base::textoErrno(errno));
  const auto limite = std::chrono::steady_clock::now() + esperaTrava;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return base::falha("flock " + caminho + ": " + base::textoErrno(errno));
    if (std::chrono::steady_clock::now() >= limite) return base::falha("flock " + caminho + ": ocupada demais");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fd;
}

// The master key from the Secret Service; false when there is none to keep it, and the file
// keeps it as before.
[[nodiscard]] base::Resultado<bool> chaveDoChaveiro(const std::string& pasta, const std::string& caminho,
                                                    Chave& chave) {
  auto achada = chaveiro::buscar(nomeNoChaveiro);
  if (!achada) return usarArquivo(achada.error());
  if (*achada && decodificar(**achada, chave)) return true;

  // None there yet (or nothing usable): one creator at a time, so that processes starting together
  // all end up with the key the last look-up gives.
  auto trava = travar(caminho + ".trava");
  if (!trava) return usarArquivo(trava.error());
  achada = chaveiro::buscar(nomeNoChaveiro);
  if (!achada) return usarArquivo(achada.error());
  if (*achada && decodificar(**achada, chave)) return true;
  if (*achada) base::registrar("selado: a chave mestra no chaveiro da sessão estava danificada e será substituída");

  // A key made while there was no service moves in, so that what it sealed still opens.
  ChaveLimpa nova;
  auto doArquivo = lerChaveDoArquivo(caminho, nova.k);
  if (!doArquivo) return base::falha(doArquivo.error());
  if (!*doArquivo && RAND_bytes(nova.k.data(), static_cast<int>(nova.k.size())) != 1)
    return base::falha("selado: sem fonte aleatória");
  base::Segredo texto(base::hex(nova.k));
  if (auto g = chaveiro::guardar(nomeNoChaveiro, rotuloNoChaveiro, texto); !g) return usarArquivo(g.error());
  achada = chaveiro::buscar(nomeNoChaveiro);
  if (!achada) return usarArquivo(achada.error());
  if (!*achada || !decodificar(**achada, chave))
    return usarArquivo(base::Erro("o chaveiro da sessão não devolveu a chave guardada"));

  // The file goes only once the service is seen to hold the same key.
  if (*doArquivo && CRYPTO_memcmp(chave.data(), nova.k.data(), chave.size()) == 0) {
    if (::unlink(caminho.c_str()) != 0)
      base::registrar("selado: a chave mestra passou para o chaveiro da sessão, mas o arquivo ficou: unlink " +
                      caminho + ": " + base::textoErrno(errno));
    else if (auto s = sincronizarPasta(pasta); !s)
      base::registrar("selado: " + s.error().texto);
    else
      base::registrar("selado: a chave mestra passou do arquivo para o chaveiro da sessão");
  }
  return true;
}

// Reads the master key, creating it on first use: in the Secret Service where there is one, in the
// file otherwise.
[[nodiscard]] base::Vazio chaveMestra(Chave& chave) {
  auto pasta = pastaSelo();
  if (pasta.empty()) return base::falha("selado: pasta de dados locais desconhecida");
  const std::string caminho = pasta + "/chave-mestra";
  if (auto r = criarPastaPrivada(pasta); !r) return base::falha("selado: " + r.error().texto);
  auto noChaveiro = chaveDoChaveiro(pasta, caminho, chave);
  if (!noChaveiro) return base::falha(noChaveiro.error());
  if (*noChaveiro) return {};
  return chaveDoArquivo(caminho, chave);
}

[[nodiscard]] base::Vazio chaveDeTrabalho(Chave& chave) {
  ChaveLimpa mestra;
  if (auto r = chaveMestra(mestra.k); !r) return r;
  // The GUID goes in as stored, trimmed: the same computer always yields the same text.
  std::string guid = guidMaquina();
  auto ini = guid.find_first_not_of(" \t\r\n\v\f");
  guid = ini == std::string::npos ? std::string() : guid.substr(ini, guid.find_last_not_of(" \t\r\n\v\f") - ini + 1);
  std::string info = "TavelQuimora selado:" + guid;

  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
  if (!kdf) return base::falha("selado: HKDF indisponível");
  KdfCtx ctx(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
  if (!ctx) return base::falha("selado: HKDF indisponível");
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mestra.k.data(), mestra.k.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(saltSelo.data()), saltSelo.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end(),
  };
  if (EVP_KDF_derive(ctx.get(), chave.data(), chave.size(), params) != 1)
    return base::falha("selado: falha ao derivar a chave");
  return {};
}

// The version byte is authenticated with the entropy, so a blob relabelled to another version
// does not open.
base::Bytes dadosAssociados(base::Visao entropia) {
  base::Bytes aad;
  aad.reserve(1 + entropia.size());
  aad.push_back(versaoSelo);
  aad.insert(aad.end(), entropia.begin(), entropia.end());
  return aad;
}

}  // namespace

base::Resultado<base::Bytes> proteger(base::Visao dados, base::Visao entropia) {
  ChaveLimpa chave;
  if (auto r = chaveDeTrabalho(chave.k); !r) return base::falha(r.error());

  base::Bytes selado(cabecalho + dados.size() + tamanhoTag);
  selado[0] = versaoSelo;
  if (RAND_bytes(selado.data() + 1, tamanhoNonce) != 1) return base::falha("selado: sem fonte aleatória");

  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  auto aad = dadosAssociados(entropia);
  int n = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, chave.k.data(), selado.data() + 1) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), selado.data() + cabecalho, &n, dados.data(), static_cast<int>(dados.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), selado.data() + cabecalho + n, &n) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tamanhoTag, selado.data() + cabecalho + dados.size()) != 1)
    return base::falha("selado: falha ao cifrar");
  return selado;
}

base::Resultado<base::Bytes> abrir(base::Visao selado, base::Visao entropia) {
  if (selado.size() < cabecalho + tamanhoTag) return base::falha("selado: dados curtos demais");
  if (selado[0] != versaoSelo) return base::falha("selado: versão desconhecida");
  ChaveLimpa chave;
  if (auto r = chaveDeTrabalho(chave.k); !r) return base::falha(r.error());

  const std::size_t tamanho = selado.size() - cabecalho - tamanhoTag;
  base::Bytes dados(tamanho);
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  auto aad = dadosAssociados(entropia);
  base::Bytes tag(selado.end() - tamanhoTag, selado.end());
  int n = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, chave.k.data(), selado.data() + 1) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data(), static_cast<int>(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), dados.data(), &n, selado.data() + cabecalho, static_cast<int>(tamanho)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tamanhoTag, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), dados.data() + n, &n) != 1) {
    OPENSSL_cleanse(dados.data(), dados.size());
    return base::falha("selado: os dados não abrem com esta chave");
  }
  return dados;
}

}  // namespace plataforma

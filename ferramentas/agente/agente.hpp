#pragma once
// The agent: a control connection to the server, and one session per viewer that asks for one.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "configuracao.hpp"
#include "rede/tls.hpp"
#include "registro_entrada.hpp"
#include "seguranca/seguranca.hpp"

namespace agente {

class Tela;

struct Opcoes {
  std::string caminhoConfig;  // agente.json
  std::string servidor;       // from the command line; empty: the file's, else the default
  std::string chave;          // the key that holds our ID at the server (agente.chave)
  int largura = 1280, altura = 720, qps = 10, qualidade = 75;
  // The screen served: the synthetic desktop, or with x11 the X display named here (fixed when
  // the agent starts; sessions never choose it).
  bool x11 = false;
  std::string display;
};

class Agente {
 public:
  Agente(Opcoes o, rede::IdentidadeTLS identidade, RegistroEntrada& registro);
  ~Agente();
  // The control loop, until parar().
  void rodar();
  void parar();

 private:
  struct Sessao {
    std::thread t;
    std::mutex mu;
    // The stream to close when the agent stops, shared: a failed handshake on the session's
    // thread drops its own hold on it at any moment.
    std::shared_ptr<rede::Fluxo> canal;
    bool terminou = false;
    // Under mu_: the viewer proved it knows the key; a session pushed out for a newer one before
    // that no longer holds a place.
    bool provada = false, afastada = false;
  };

  std::string servidorAtual(const Configuracao& c) const;
  rede::ConfigTLSCliente configServidor(const Configuracao& c, const std::string& servidor) const;
  void controlar(const Configuracao& c);
  // Starts the session, or gives the reason it is refused.
  [[nodiscard]] base::Vazio abrirSessao(const std::string& token);
  void sessao(std::uint64_t n, std::shared_ptr<Sessao> s, std::string token);
  void servir(std::uint64_t n, Sessao& s, std::shared_ptr<rede::Fluxo> canal, const Configuracao& c);
  [[nodiscard]] base::Resultado<seguranca::Chave32> chaveDoModo(std::uint8_t modo, const Configuracao& c);
  [[nodiscard]] base::Resultado<std::unique_ptr<Tela>> tomarTela();
  void devolverTela(std::unique_ptr<Tela> t);
  void esperar(std::chrono::milliseconds d);
  void recolher(bool todas);

  Opcoes o_;
  rede::IdentidadeTLS identidade_;
  std::string impressao_;  // of our inner certificate, bound into both proofs
  RegistroEntrada& registro_;

  std::mutex mu_;  // guards parando_'s wait, controle_ and sessoes_
  std::condition_variable cv_;
  bool parando_ = false;
  rede::Fluxo* controle_ = nullptr;
  std::map<std::uint64_t, std::shared_ptr<Sessao>> sessoes_;
  std::uint64_t contador_ = 0;

  // Screens of ended sessions, kept for the next: a new one maps all its pictures' memory again,
  // which costs more than drawing a frame. Taken and given back under muTelas_ alone.
  std::mutex muTelas_;
  std::vector<std::unique_ptr<Tela>> telas_;

  std::mutex muChave_;  // the derived key of the access password, made once per password
  std::string senhaDaChave_;
  seguranca::Chave32 chaveSenha_{};
};

}  // namespace agente

#pragma once
// The server: one TLS endpoint for agents' control connections, viewers' hellos, agents' session
// legs and account requests; the relay between a viewer and an agent; the UDP rendezvous.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "banco.hpp"
#include "base/descritor.hpp"
#include "contas.hpp"
#include "encontro.hpp"
#include "rede/tcp.hpp"
#include "rede/tls.hpp"

namespace servidor {

struct Opcoes {
  std::string endereco = "0.0.0.0:7070";
  std::string site;
  std::chrono::seconds validade{720 * 3600};
  bool tokenVazio = false;
  int maxConexoes = 512;
  int maxPorOrigem = 32;                    // simultaneous connections from one address
  std::chrono::milliseconds espera{30000};  // for the first frame and every set-up step
  std::string copiaRevezamento;             // test aid: the relayed bytes of both directions, as they pass
};

class Servidor {
 public:
  Servidor(Opcoes o, rede::IdentidadeTLS identidade, Banco& banco);
  ~Servidor();
  [[nodiscard]] base::Vazio iniciar();
  std::uint16_t porta() const;
  // Accepts until parar(); then closes every connection and waits for every thread.
  void rodar();
  void parar();

 private:
  using FluxoPtrC = std::shared_ptr<rede::Fluxo>;
  struct Agente {
    std::string id;
    FluxoPtrC f;
    std::mutex muEscrita;  // the control connection has two writers: pongs and session openings
    bool verificado = false;
    std::string maquina;  // the identifier of the computer it runs on, as it said
  };
  struct Sessao {
    std::string token, id;
    std::mutex mu;
    std::condition_variable cv;
    FluxoPtrC visualizador, perna;
    bool revezar = false, acabou = false;
    bool respondida = false;  // the agent took the session or refused it
    std::string recusa;       // why it refused, for the viewer
  };

  struct Aberta {
    std::shared_ptr<rede::Fluxo> tcp;  // shared with the TLS layer, which may drop it first
    std::string origem;
    bool apresentando = true;  // TLS handshake and first frame still to come
  };
  // Refusals from one address since the last one logged.
  struct Recusas {
    rede::Instante desde{};
    int caladas = 0;
  };

  void atender(std::uint64_t n, std::shared_ptr<rede::Fluxo> tcp);
  void controle(FluxoPtrC f, base::Bytes ola);
  void visualizador(FluxoPtrC f, base::Bytes ola);
  void perna(FluxoPtrC f, base::Bytes token);
  void conta(FluxoPtrC f, base::Bytes pedido);
  void copiar(rede::Fluxo& de, rede::Fluxo& para);
  bool online(const std::string& id);
  std::optional<std::string> maquinaDe(const std::string& id);
  // The agent of `id` took the session of the token that starts `resposta`, or refused it with the
  // text after the token's line feed.
  void respostaDoAgente(const std::string& id, bool aceita, const std::string& resposta);
  // Whether a hello from `origem` is within that address's rate. With muSessoes_ held.
  bool olaPermitido(const std::string& origem);
  bool sessaoViva(const std::string& tokenBruto);
  void recolher();
  void esquecer(std::uint64_t n);  // with muConexoes_ held
  // Whether a new connection may start its handshake; makes room by closing the oldest one still
  // in its handshake when too many are. With muConexoes_ held.
  bool abrirVagaDeApresentacao();
  // Logs a refused connection, once a minute per address with a count of the ones not logged.
  // With muConexoes_ held.
  void recusar(const std::string& origem, const std::string& texto);

  Opcoes o_;
  rede::IdentidadeTLS identidade_;
  Banco& banco_;
  ServicoContas contas_;
  Encontro encontro_;
  std::unique_ptr<rede::Ouvinte> ouvinte_;
  std::atomic<bool> parando_{false};

  std::mutex muConexoes_;  // alone: never held while another lock is taken
  std::condition_variable cvConexoes_;
  std::map<std::uint64_t, Aberta> abertas_;  // the TCP beneath each live connection
  std::map<std::string, int> porOrigem_;     // live connections by remote address
  int apresentando_ = 0;                     // connections still in their handshake
  std::map<std::string, Recusas> recusas_;   // by remote address
  std::map<std::uint64_t, std::thread> threads_;
  std::vector<std::uint64_t> terminadas_;

  std::mutex muAgentes_;
  std::map<std::string, std::shared_ptr<Agente>> agentes_;

  std::mutex muSessoes_;
  std::map<std::string, std::shared_ptr<Sessao>> sessoes_;  // by token text
  // Hellos by remote address: a bucket that refills with time.
  struct Balde {
    double fichas = 0;
    rede::Instante visto{};
  };
  std::map<std::string, Balde> olas_;

  std::mutex muCopia_;
  base::Descritor copia_;
};

}  // namespace servidor

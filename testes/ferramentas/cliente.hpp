#pragma once
// A small viewer-side session client built from the core library, doing what the viewer's session
// establishment does: hello, token, path decision, inner TLS, challenge and both proofs.
#include <turbojpeg.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "base/json.hpp"
#include "direto/encontrar.hpp"
#include "protocolo/entrada.hpp"
#include "protocolo/mensagem.hpp"
#include "protocolo/mensagens.hpp"
#include "rede/tls.hpp"
#include "seguranca/seguranca.hpp"

namespace testes {

// A frame's header as bytes, with any length, true or not.
inline base::Bytes cabecalho(std::uint8_t tipo, std::uint32_t n) {
  return {tipo, std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
}
// A whole frame as bytes, written by hand so that any type and payload can be sent.
inline base::Bytes quadro(std::uint8_t tipo, const std::string& dados) {
  auto b = cabecalho(tipo, static_cast<std::uint32_t>(dados.size()));
  b.insert(b.end(), dados.begin(), dados.end());
  return b;
}

struct PedidoSessao {
  std::string servidor, id;
  seguranca::Chave32 chave{};
  std::uint8_t modo = protocolo::ModoSenhaComputador;
  bool direto = false;    // try the direct path (else decision 0)
  std::string impressao;  // pin of the server's certificate; empty: none
  // The certificate the server presented, filled in when the connection got that far.
  std::string* impressaoVista = nullptr;
};

// The outer steps of a viewer that goes through the relay: hello for computer `id`, the server's
// OK, and decision 0 (no direct path). What follows on `f` is the agent's.
inline base::Vazio olaPeloServidor(rede::Fluxo& f, const std::string& id) {
  if (auto r = protocolo::Escrever(f, protocolo::TipoOlaVisualizador, base::visao(id + "\n{}")); !r)
    return base::falha(r.error());
  if (auto r = protocolo::esperar(f, protocolo::TipoOK); !r) return base::falha(r.error());
  std::uint8_t zero = 0;
  return protocolo::Escrever(f, protocolo::TipoCaminho, base::Visao(&zero, 1));
}

// A request for computer `id` in password mode, its key derived from `senha`.
inline PedidoSessao pedidoComSenha(const std::string& servidor, const std::string& id, const std::string& senha) {
  PedidoSessao p;
  p.servidor = servidor;
  p.id = id;
  p.chave = seguranca::Chave(senha, id);
  return p;
}

struct SessaoCliente {
  std::unique_ptr<rede::FluxoTLS> c;
  std::string caminho;
  std::mutex mu;
  base::Vazio enviar(std::uint8_t tipo, const base::Bytes& dados) {
    std::lock_guard t(mu);
    return protocolo::Escrever(*c, tipo, dados);
  }
};

inline base::Resultado<std::unique_ptr<SessaoCliente>> abrirSessao(const PedidoSessao& p) {
  using namespace std::chrono_literals;
  auto config = seguranca::ConfigCliente(p.impressao, [&p](const std::string& vista) {
    if (p.impressaoVista) *p.impressaoVista = vista;
  });
  auto externa = rede::discarTLS(p.servidor, config, 10s);
  if (!externa) return base::falha(externa.error());
  (*externa)->definirPrazo(rede::Relogio::now() + 30s);
  std::string ola = p.id + "\n" + base::escreverJson(base::JsonOrdenado{{"aparelho", "windows"}});
  if (auto r = protocolo::Escrever(**externa, protocolo::TipoOlaVisualizador, base::visao(ola)); !r)
    return base::falha(r.error());
  auto resposta = protocolo::esperar(**externa, protocolo::TipoOK);
  if (!resposta) return base::falha(resposta.error());
  std::string token = protocolo::separarToken(*resposta);

  auto s = std::make_unique<SessaoCliente>();
  rede::FluxoPtr canal;
  s->caminho = "pelo servidor";
  if (token.empty()) {
    canal = std::move(*externa);
  } else {
    std::uint8_t decisao = 0;
    std::unique_ptr<direto::Conn> conn;
    if (p.direto) {
      auto r = direto::Encontrar(p.servidor, token, direto::PapelVisualizador, 2500ms);
      if (r) {
        conn = std::move(*r);
        decisao = 1;
      }
    }
    if (auto r = protocolo::Escrever(**externa, protocolo::TipoCaminho, base::Visao(&decisao, 1)); !r)
      return base::falha(r.error());
    if (decisao == 1) {
      (*externa)->fechar();
      canal = std::move(conn);
      s->caminho = "direto";
    } else {
      canal = std::move(*externa);
    }
  }
  canal->definirPrazo(rede::Relogio::now() + 30s);
  auto interna = rede::clienteTLS(std::move(canal), seguranca::ConfigPontaCliente());
  if (!interna) return base::falha(interna.error());
  s->c = std::move(*interna);
  std::string f = seguranca::Impressao(s->c->certificadoPar());
  auto a = protocolo::esperar(*s->c, protocolo::TipoDesafio);
  if (!a) return base::falha(a.error());
  if (a->size() != 32) return base::falha("desafio inválido");
  auto v = seguranca::Desafio();
  auto prova = seguranca::Prova(p.chave, "visualizador", f, *a, v);
  base::Bytes senha(v.begin(), v.end());
  senha.insert(senha.end(), prova.begin(), prova.end());
  senha.push_back(p.modo);
  if (auto r = protocolo::Escrever(*s->c, protocolo::TipoSenha, senha); !r) return base::falha(r.error());
  auto dela = protocolo::esperar(*s->c, protocolo::TipoOK);
  if (!dela) return base::falha(dela.error());
  auto esperada = seguranca::Prova(p.chave, "agente", f, *a, v);
  if (!seguranca::iguais(*dela, base::Visao(esperada.data(), esperada.size())))
    return base::falha("o computador não provou que conhece a senha: possível interceptação");
  s->c->definirPrazo(rede::semPrazo);
  return s;
}

// Decodes a JPEG; false when it is not one. Gives the picture's real size.
inline bool decodificarJpeg(base::Visao jpeg, int& largura, int& altura) {
  tjhandle h = tjInitDecompress();
  if (!h) return false;
  int sub = 0, cor = 0;
  bool ok =
      tjDecompressHeader3(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &largura, &altura, &sub, &cor) == 0;
  if (ok) {
    std::vector<unsigned char> px(static_cast<std::size_t>(largura) * altura * 4);
    ok = tjDecompress2(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), px.data(), largura, 0, altura,
                       TJPF_RGBA, 0) == 0;
  }
  tjDestroy(h);
  return ok;
}

}  // namespace testes

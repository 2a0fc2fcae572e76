// The account actions: sign-in and account creation, refresh, connect, remove, settings, sign-out.
#include <utility>

#include "base/exibivel.hpp"
#include "base/hex.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/formatar.hpp"
#include "visualizador/painel/painel.hpp"
#include "visualizador/painel/vincular.hpp"

namespace visualizador {

std::string traduzirErro(const std::string& texto) {
  if (texto.find("no such host") != std::string::npos) return "não encontrei o servidor. Confira a internet.";
  if (texto.find("refused") != std::string::npos || texto.find("recusou") != std::string::npos)
    return "o servidor não respondeu. Tente de novo em instantes.";
  if (texto.find("timeout") != std::string::npos) return "o servidor demorou para responder. Confira a internet.";
  return texto;
}

void painel::entrar(bool criar) {
  const std::string servidor = dep.servidorAtual();
  const std::string digitado = lerTexto(email);
  const std::string mail = seguranca::NormalizarEmail(digitado);
  const base::Segredo senhaConta = lerSegredo(senha);
  if (mail.empty() || senhaConta.empty()) {
    erro("Preencha o e-mail e a senha.");
    return;
  }
  if (auto e = seguranca::ConferirEmail(digitado); !e) {
    erro("Não entrou: " + e.error().texto + ".");
    return;
  }
  if (criar && base::contarCodigos(senhaConta.ver()) < 8) {
    erro("Para criar a conta, use uma senha de pelo menos 8 caracteres.");
    return;
  }
  aviso("Entrando…");
  if (criar) aviso("Criando a conta…");
  const agenteLocal copia = local;
  // The task works on copies: the panel's record is the window thread's alone.
  auto pedir = dep.pedir;
  auto maquina = dep.maquinaID;
  auto salvar = dep.salvarLogin;
  noFundo([this, pedir, maquina, salvar, servidor, mail, senhaConta, criar, copia]() -> std::function<void()> {
    conta::Pedido p;
    p.Acao = criar ? "criar" : "entrar";
    p.Email = mail;
    p.Login = base::hex(seguranca::ChaveLogin(senhaConta.ver(), mail));
    p.Maquina = maquina();
    auto r = pedir(servidor, p, true);
    base::apagar(p.Login);  // the verifier signs in as well as the password does
    if (!r) return [this, e = r.error().texto] { erro("Não entrou: " + traduzirErro(e)); };
    const auto chaveConta = seguranca::ChaveConta(senhaConta.ver(), mail);
    if (auto s = salvar(servidor, r->Email, r->Token, chaveConta); !s)
      return [this, e = s.error().texto] { erro("Entrou, mas não consegui guardar o login: " + e); };
    conta::Resposta resp = std::move(*r);
    std::string adicionado;
    const bool vincular = copia.existe && (criar ? copia.Conta.empty() : copia.Conta == resp.Email);
    if (vincular) {
      if (auto v = vincularEste(servidor, resp.Token, chaveConta, copia.ID, pedir)) {
        resp = std::move(*v);
        if (criar) adicionado = "Conta criada, e este computador já está na sua lista.";
      }
    }
    return [this, resp = std::move(resp), adicionado, criar] {
      auto l = dep.carregarLogin();
      logado = l.has_value();
      if (l) login = std::move(*l);
      local = dep.lerAgenteLocal();
      definirTexto(senha, "");
      mostrarLista(resp);
      irPara(telaConta);
      if (!adicionado.empty())
        aviso(adicionado);
      else if (criar)
        aviso("Conta criada.");
    };
  });
}

void painel::atualizar() {
  const loginSalvo l = login;
  auto pedir = dep.pedir;
  auto maquina = dep.maquinaID;
  noFundo([this, l, pedir, maquina]() -> std::function<void()> {
    conta::Pedido p;
    p.Acao = "lista";
    p.Token = l.Token;
    p.Maquina = maquina();
    auto r = pedir(l.Servidor, p, true);
    if (!r) return [this, e = r.error()] { erroConta(e); };
    return [this, r = std::move(*r)] { mostrarLista(r); };
  });
}

void painel::erroConta(const base::Erro& e) {
  if (e.texto.find("sessão expirada") != std::string::npos) {
    dep.apagarLogin();
    logado = false;
    irPara(telaLogin);
  }
  erro(traduzirErro(e.texto));
}

void painel::conectar(const conta::Dispositivo& d) {
  if (d.ID == local.ID) {
    aviso("Este é o computador que você está usando.");
    return;
  }
  if (d.Online)
    abrirSessao(login.Servidor, d.ID, "", d.Nome);
  else
    erro(d.Nome + " está desligado ou sem internet.");
}

void painel::conectarPorID() {
  const std::string servidor = logado ? login.Servidor : dep.servidorAtual();
  std::string id;
  for (char c : lerTexto(campoID))
    if (c != ' ') id += c;
  const base::Segredo senhaPC = lerSegredo(campoSenhaPC);
  if (id.empty() || senhaPC.empty()) {
    erro("Digite o ID e a senha do computador que você quer acessar.");
    return;
  }
  abrirSessao(servidor, id, senhaPC, formatarID(id));
}

void painel::abrirSessao(const std::string& servidor, const std::string& id, const base::Segredo& senhaPC,
                         const std::string& nome) {
  auto exe = dep.caminhoExecutavel();
  if (!exe) {
    erro(exe.error().texto);
    return;
  }
  std::vector<std::string> args = {*exe, "-servidor", servidor, "-id", id, "-nome", nome};
  if (senhaPC.empty()) args.push_back("-conta");
  // The password goes in the environment, which other users cannot read, never on the command line.
  // Built in one buffer that is wiped afterwards; a concatenation would leave copies behind.
  std::string variavel = "TAVELQUIMORA_SENHA=";
  variavel.reserve(variavel.size() + senhaPC.size());
  variavel.append(senhaPC.ver());
  std::vector<std::string> ambiente;
  ambiente.push_back(std::move(variavel));
  auto p = dep.iniciarPrograma(args, ambiente);
  for (auto& a : ambiente) base::apagar(a);
  if (!p) {
    erro("Não abri a conexão: " + p.error().texto);
    return;
  }
  // Someone has to reap the viewer when it ends; without a thread for it, it is left to the system.
  if (auto r = emSegundoPlano([p = std::make_shared<plataforma::Programa>(std::move(*p))] { (void)p->esperar(); }); !r)
    base::registrar("painel: " + r.error().texto);
  aviso("Conectando em " + nome + "…");
}

void painel::remover(const conta::Dispositivo& d) {
  if (!hwnd->confirmar("Tirar " + base::textoExibivel(d.Nome) + " (" + base::textoExibivel(formatarID(d.ID)) +
                       ") da sua lista?\n\nEle continua acessível pelo ID e senha dele."))
    return;
  const loginSalvo l = login;
  auto pedir = dep.pedir;
  noFundo([this, l, pedir, id = d.ID, nome = d.Nome]() -> std::function<void()> {
    conta::Pedido p;
    p.Acao = "desvincular";
    p.Token = l.Token;
    p.ID = id;
    auto r = pedir(l.Servidor, p, true);
    if (!r) return [this, e = r.error()] { erroConta(e); };
    return [this, r = std::move(*r), nome] {
      mostrarLista(r);
      aviso(nome + " saiu da lista.");
    };
  });
}

void painel::salvarConfig() {
  std::string novo = base::aparar(lerTexto(servidorCfg));
  if (!novo.empty() && novo.find(':') == std::string::npos) novo += ":7070";
  const std::string antes = dep.servidorAtual();
  if (auto r = dep.definirServidor(novo); !r) {
    erro("Não guardei o servidor: " + r.error().texto);
    return;
  }
  if (dep.servidorAtual() != antes && logado) {
    sair();
    aviso("Servidor trocado. Entre na conta de novo.");
    return;
  }
  voltar();
  aviso("Configurações salvas.");
}

void painel::sair() {
  const loginSalvo l = login;
  auto pedir = dep.pedir;
  // Signing out here does not depend on the service: without a thread, the token just stays
  // valid on the server until it expires.
  if (auto r = emSegundoPlano([l, pedir] {
        conta::Pedido p;
        p.Acao = "sair";
        p.Token = l.Token;
        (void)pedir(l.Servidor, p, false);
      });
      !r)
    base::registrar("painel: " + r.error().texto);
  dep.apagarLogin();
  logado = false;
  login.Token.clear();
  login.ChaveConta.clear();
  dispositivos.clear();
  resposta = {};
  irPara(telaLogin);
  aviso("Você saiu da conta neste computador.");
}

}  // namespace visualizador

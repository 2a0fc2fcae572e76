#include "visualizador/programa.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <span>
#include <vector>

#include "base/exibivel.hpp"
#include "base/flags.hpp"
#include "base/log.hpp"
#include "plataforma/caixa_erro.hpp"
#include "plataforma/protecao.hpp"
#include "protocolo/mensagens.hpp"
#include "visualizador/configuracao.hpp"
#include "visualizador/conta/conta_linha.hpp"
#include "visualizador/formatar.hpp"
#include "visualizador/janelas/sessao/janela.hpp"
#include "visualizador/login.hpp"
#include "visualizador/painel/painel.hpp"
#include "visualizador/sessao/imagem.hpp"
#include "visualizador/sessao/primeiro_quadro.hpp"

namespace visualizador {

namespace {

constexpr int saidaOk = 0;
constexpr int saidaFalha = 1;
constexpr int saidaLinhaRuim = 2;

// Fatal errors go to the log and, unless the run is headless, to an error box as well; the
// process then ends with status 1, with nothing closed first.
int fatal(std::string texto, const LinhaDeComando& linha) {
  // Settings that were not trusted (their server, pins and saved login went unused) may be why.
  if (auto problema = problemaConfiguracao(); !problema.empty()) texto += " (" + problema + ")";
  base::registrar(texto);
  if (linha.teste.empty()) plataforma::erroJanela(texto);
  return saidaFalha;
}

std::string semEspacos(std::string id) {
  std::erase(id, ' ');
  return id;
}

// A password option's value, taken from the parser, which would otherwise keep it for the whole run.
base::Segredo tomar(std::string& valor) {
  base::Segredo s(valor);
  base::apagar(valor);
  return s;
}

}  // namespace

base::Resultado<PedidoSessao> prepararSessao(const LinhaDeComando& linha, const base::Segredo& senhaAmbiente) {
  PedidoSessao p;
  p.id = semEspacos(linha.id);
  p.servidor = linha.servidor;
  p.teste = linha.teste;
  p.opcoes.semDireto = linha.semDireto;

  if (linha.conta) {
    auto login = carregarLogin();
    if (!login) return base::falha(erroSemLogin);
    auto k = chave(*login);
    if (!k) return base::falha(k.error());
    if (p.servidor.empty()) p.servidor = login->Servidor;
    p.calcularChave = [k = *k] { return k; };
    p.modo = protocolo::ModoConta;
  } else {
    base::Segredo senha = linha.senha.empty() ? senhaAmbiente : linha.senha;
    if (senha.empty()) return base::falha(erroSemSenha);
    p.calcularChave = [senha = std::move(senha), id = p.id] { return seguranca::Chave(senha.ver(), id); };
    p.modo = protocolo::ModoSenhaComputador;
  }

  if (p.servidor.empty()) p.servidor = servidorAtual();
  p.nome = linha.nome.empty() ? formatarID(p.id) : linha.nome;
  return p;
}

std::string tituloSessao(const std::string& nome, const std::string& caminho) {
  return "Tavel Quimora - " + base::textoExibivel(nome) + " (" + caminho + ")";
}

int executar(std::vector<std::string> argumentos, const std::function<void(std::size_t posicao)>& apagarDaLinha) {
  // Before any password is read: every mode may hold one (or the saved login's key).
  if (auto r = plataforma::protegerProcesso(); !r) base::registrar(r.error().texto);
  // Taken out at once, whatever the mode, so that no program started from here inherits them.
  const base::Segredo senhaAmbiente = plataforma::tomarVariavel(variavelSenha);
  const base::Segredo senhaContaAmbiente = plataforma::tomarVariavel(variavelSenhaConta);

  base::Opcoes opcoes("visualizador");
  LinhaDeComando l;
  auto& servidor = opcoes.texto("servidor", "", "endereço do servidor (host:porta)");
  auto& id = opcoes.texto("id", "", "ID do computador (sem ele, abre o painel)");
  auto& senha = opcoes.texto(
      "senha", "",
      std::string("senha do computador (mais seguro: a variável ") + variavelSenha + ", que outros usuários não veem)");
  auto& conta = opcoes.booleano("conta", false, "entra com a conta salva neste PC, sem senha do computador");
  auto& nome = opcoes.texto("nome", "", "nome mostrado no título da janela");
  auto& teste = opcoes.texto("teste", "", "sem janela: salva o primeiro quadro neste PNG e sai");
  auto& email = opcoes.texto("email", "", "sem janela: entra na conta (com -senha-conta) e lista os computadores");
  auto& senhaConta = opcoes.texto("senha-conta", "",
                                  std::string("senha da conta, com -email (mais seguro: a variável ") +
                                      variavelSenhaConta + ", que outros usuários não veem)");
  auto& criar = opcoes.booleano("criar", false, "com -email: cria a conta em vez de entrar");
  auto& direto = opcoes.booleano("sem-direto", false, "não tenta o caminho direto; tudo passa pelo servidor");

  if (!argumentos.empty()) argumentos.erase(argumentos.begin());  // the program's name
  auto analise = opcoes.analisar(argumentos);
  switch (analise.desfecho) {
    case base::Opcoes::Desfecho::Ajuda:
      std::fputs(opcoes.uso().c_str(), stderr);
      return saidaOk;
    case base::Opcoes::Desfecho::Erro:
      std::fprintf(stderr, "%s\n%s", analise.mensagem.c_str(), opcoes.uso().c_str());
      return saidaLinhaRuim;
    case base::Opcoes::Desfecho::Seguir:
      break;
  }
  l = {servidor, id, tomar(senha), conta, nome, teste, email, tomar(senhaConta), criar, direto};
  // Any user may read a process's command line for as long as it runs: a password given there
  // goes from it now, though it was visible until here (the help points to the variables).
  if (apagarDaLinha) {
    for (const auto& o : analise.dadas)
      if (o.nome == "senha" || o.nome == "senha-conta")
        for (std::size_t k = 0; k < o.argumentos.size(); ++k) apagarDaLinha(1 + o.posicao + k);
  }
  // The parser's copies of the line, passwords included, are of no further use.
  for (auto& a : argumentos) base::apagar(a);
  for (auto& o : analise.dadas)
    for (auto& a : o.argumentos) base::apagar(a);

  if (!l.email.empty()) {
    auto r = contaPorLinha(l.servidor, l.email, l.senhaConta.empty() ? senhaContaAmbiente : l.senhaConta, l.criar,
                           std::cout);
    if (!r) {
      std::cout << "erro: " << base::textoExibivel(r.error().texto) << "\n" << std::flush;
      return saidaFalha;
    }
    return saidaOk;
  }
  // Tested before the spaces go: an ID of spaces alone still asks for a session.
  if (l.id.empty()) {
    auto r = painelPrincipal();
    if (!r) return fatal("não abri o painel: " + r.error().texto, l);
    // Requests still waiting for the network, and viewers still open, are not waited for: their
    // tasks hold only copies, and nothing of this process is torn down under them.
    if (tarefasSoltas() > 0) {
      std::fflush(nullptr);
      std::_Exit(*r);
    }
    return *r;
  }

  auto pedido = prepararSessao(l, senhaAmbiente);
  if (!pedido) return fatal(pedido.error().texto, l);

  // Headless, the first frame is decoded on this thread: ready it during the wait for the key.
  std::function<void()> preparar;
  if (!l.teste.empty()) preparar = prepararDecodificacao;
  auto sessao = abrir(pedido->servidor, pedido->id, pedido->calcularChave, pedido->modo, pedido->opcoes, preparar);
  if (!sessao)
    return fatal(
        "Não conectou em " + base::textoExibivel(pedido->nome) + ": " + base::textoExibivel(sessao.error().texto), l);

  if (!l.teste.empty()) {
    if (auto r = salvarPrimeiroQuadro(**sessao, l.teste); !r) {
      base::registrar("teste: " + base::textoExibivel(r.error().texto));
      return saidaFalha;
    }
    (*sessao)->fechar();
    return saidaOk;
  }
  quadro q;
  return janela(**sessao, q, tituloSessao(pedido->nome, (*sessao)->caminho));
}

}  // namespace visualizador

#pragma once
// The program's entry: the command line, the choice of mode and the inputs of a session.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/erro.hpp"
#include "base/segredo.hpp"
#include "seguranca/seguranca.hpp"
#include "visualizador/sessao/conexao.hpp"

namespace visualizador {

// The command line as parsed.
struct LinhaDeComando {
  std::string servidor;
  std::string id;
  base::Segredo senha;
  bool conta = false;
  std::string nome;
  std::string teste;
  std::string email;
  base::Segredo senhaConta;
  bool criar = false;
  bool semDireto = false;
};

// Everything a session needs to be opened, settled from the command line.
struct PedidoSessao {
  std::string id;        // spaces removed
  std::string servidor;  // host:port, dialled and pinned exactly as written
  // Yields the 32-byte session key; costly (key derivation), so the session runs it in the
  // background while it connects.
  std::function<seguranca::Chave32()> calcularChave;
  std::uint8_t modo = 0;  // ModoSenhaComputador or ModoConta
  std::string nome;       // display name, for messages and the window title
  std::string teste;      // PNG path of the headless first-frame mode; empty: window
  OpcoesSessao opcoes;
};

// Texts of the entry's fatal errors.
inline constexpr const char* erroSemLogin = "Entre na conta pelo painel antes.";
inline constexpr const char* erroSemSenha = "Informe a senha do computador (-senha) ou use -conta.";

// From a command line that names a computer to the inputs of its session: the ID without
// spaces, the key source, the server and the display name. `senhaAmbiente` is the value of
// TAVELQUIMORA_SENHA. The error's text is the fatal message to show.
[[nodiscard]] base::Resultado<PedidoSessao> prepararSessao(const LinhaDeComando& linha,
                                                           const base::Segredo& senhaAmbiente);

// Where the passwords may come from instead of the command line, which other users can read.
inline constexpr const char* variavelSenha = "TAVELQUIMORA_SENHA";
inline constexpr const char* variavelSenhaConta = "TAVELQUIMORA_SENHA_CONTA";

// The window title of a session: "Tavel Quimora - NOME (CAMINHO)". NOME may be the account
// service's name for the computer (the panel passes it on), so it is shown made safe.
std::string tituloSessao(const std::string& nome, const std::string& caminho);

// Runs the program on its command line (the program's name first, UTF-8); the result is the
// process's exit status. The arguments are wiped once read: they may hold passwords. A password
// given on the line is also wiped where the system keeps the line, what other processes see of
// it (/proc/<pid>/cmdline), through `apagarDaLinha` with its position (the program's name is 0).
int executar(std::vector<std::string> argumentos,
             const std::function<void(std::size_t posicao)>& apagarDaLinha = nullptr);

}  // namespace visualizador

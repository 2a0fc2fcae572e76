#include "seguranca/seguranca.hpp"

namespace seguranca {

namespace {

// Shared with the agent and the account service: changing one changes every key derived with it.
constexpr std::string_view textoLogin = "tavelquimora-login:";
constexpr std::string_view textoConta = "tavelquimora-conta:";
constexpr std::string_view textoComputador = "tq-sessao-pc:";
constexpr std::string_view textoMaquina = "tavelquimora-maquina:";

static_assert(textoLogin.size() == 19);
static_assert(textoConta.size() == 19);
static_assert(textoComputador.size() == 13);
static_assert(textoMaquina.size() == 21);
static_assert(textoLogin.back() == ':' && textoConta.back() == ':' && textoComputador.back() == ':' &&
              textoMaquina.back() == ':');
static_assert(textoLogin != textoConta && textoLogin != textoComputador && textoLogin != textoMaquina &&
              textoConta != textoComputador && textoConta != textoMaquina && textoComputador != textoMaquina);

}  // namespace

const std::string_view contextoLogin = textoLogin;
const std::string_view contextoConta = textoConta;
const std::string_view contextoComputador = textoComputador;
const std::string_view contextoMaquina = textoMaquina;

}  // namespace seguranca

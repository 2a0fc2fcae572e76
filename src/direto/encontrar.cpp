#include "direto/encontrar.hpp"

#include <array>

namespace direto {

Busca::Busca(const TokenSessao& token, std::uint8_t papel, rede::EnderecoUDP servidor,
             const std::vector<std::string>& locais, rede::Instante agora, Resolvedor resolver)
    : token_(token),
      papel_(papel),
      servidor_(std::move(servidor)),
      registro_(Registro(token, papel, locais)),
      sonda_(montar(PacoteSonda, token, base::Visao(&papel_, 1))),
      confirmar_(montar(PacoteConfirmar, token, {})),
      confirmado_(montar(PacoteConfirmado, token, {})),
      resolver_(std::move(resolver)),
      proximoEnvio_(agora) {}

void Busca::enviar(rede::Instante agora, Destino& saida) {
  if (agora < proximoEnvio_) return;
  if (!escolhido_.vazio()) {
    saida.enviar(confirmar_, escolhido_);
  } else if (candidatos_) {
    for (const auto& c : *candidatos_) saida.enviar(sonda_, c);
  } else {
    saida.enviar(registro_, servidor_);
  }
  proximoEnvio_ = agora + passoEncontro;
}

std::optional<rede::EnderecoUDP> Busca::tratar(base::Visao datagrama, const rede::EnderecoUDP& de, rede::Instante agora,
                                               Destino& saida) {
  auto d = Ler(datagrama);
  if (!d || !mesmoToken(*d, token_)) return std::nullopt;
  const bool doServidor = mesmoEndereco(de, servidor_);
  switch (d->tipo) {
    case PacoteConfirmar:
      if (papel_ != PapelAgente || doServidor) break;
      saida.enviar(confirmado_, de);
      return de;
    case PacoteConfirmado:
      if (papel_ != PapelVisualizador || !mesmoEndereco(de, escolhido_)) break;
      return de;
    case PacotePar: {
      if (!doServidor || candidatos_) break;
      std::vector<rede::EnderecoUDP> lista;
      std::string_view corpo(reinterpret_cast<const char*>(d->corpo.data()), d->corpo.size());
      // A peer has at most maximoLocais local addresses and one public one: a longer list is
      // not probed further, and lines that are not addresses are not looked at for long.
      int linhas = 0;
      for (std::size_t ini = 0; ini <= corpo.size() && lista.size() < maximoCandidatos && linhas < maximoLinhasPar;
           ++linhas) {
        auto fim = corpo.find('\n', ini);
        if (fim == std::string_view::npos) fim = corpo.size();
        auto r = resolver_(std::string(corpo.substr(ini, fim - ini)));
        if (r) lista.push_back(*r);
        ini = fim + 1;
      }
      candidatos_ = std::move(lista);
      proximoEnvio_ = agora;
      break;
    }
    case PacoteSonda:
      if (doServidor) break;
      saida.enviar(sonda_, de);
      if (papel_ == PapelVisualizador && escolhido_.vazio()) {
        escolhido_ = de;
        proximoEnvio_ = agora;
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

namespace {
class PeloSocket final : public Destino {
 public:
  explicit PeloSocket(rede::SocketUDP& s) : s_(s) {}
  void enviar(base::Visao d, const rede::EnderecoUDP& para) override { (void)s_.enviar(d, para); }

 private:
  rede::SocketUDP& s_;
};
}  // namespace

base::Resultado<std::unique_ptr<Conn>> Encontrar(const std::string& servidor, const std::string& tokenTexto,
                                                 std::uint8_t papel, Duracao prazo, const Tempo& relogio) {
  auto token = Token(tokenTexto);
  if (!token) return base::falha(textoTokenInvalido);
  auto srv = rede::EnderecoUDP::resolver(servidor);
  if (!srv) return base::falha(srv.error());
  auto sock = rede::SocketUDP::abrir(0);
  if (!sock) return base::falha(sock.error());
  auto& pc = **sock;
  PeloSocket saida(pc);
  auto inicio = relogio.agora();
  Busca busca(*token, papel, *srv, enderecosLocais(pc.portaLocal()), inicio);
  const auto limite = inicio + prazo;
  std::array<std::uint8_t, tamanhoBuffer> buf;
  for (auto agora = inicio; agora < limite; agora = relogio.agora()) {
    busca.enviar(agora, saida);
    pc.definirPrazoLeitura(relogio.emTempoReal(busca.proximoEnvio()));
    rede::EnderecoUDP de;
    auto n = pc.receber(buf, de);
    if (!n) continue;
    auto par = busca.tratar(base::Visao(buf.data(), *n), de, relogio.agora(), saida);
    if (!par) continue;
    pc.definirPrazoLeitura(rede::semPrazo);
    return novaConn(std::move(*sock), *par, *token, relogio);
  }
  pc.fechar();
  return base::falha(busca.temCandidatos() ? textoSemCaminho : textoServidorMudo);
}

}  // namespace direto

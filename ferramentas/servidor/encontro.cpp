#include "encontro.hpp"

#include "../comum/tarefa.hpp"
#include "base/endereco.hpp"
#include "base/log.hpp"

namespace servidor {
namespace {

constexpr std::size_t maxLocais = 8;                  // what a well-behaved peer sends at most
constexpr std::size_t maxPares = 4096;                // sessions under rendezvous at once
constexpr auto vidaDoPar = std::chrono::seconds(60);  // longer than any side searches
constexpr std::uint8_t pacoteRegistro = 'R';
constexpr std::uint8_t pacotePar = 'P';

// "0.0.0.0:p", "[::]:p": the listener took every address.
bool enderecoNaoEspecificado(const std::string& local) {
  auto hp = base::separarHostPorta(local);
  return hp && (hp->first.empty() || hp->first == "0.0.0.0" || hp->first == "::");
}

}  // namespace

bool lerRegistro(base::Visao d, Registro& r) {
  if (d.size() < cabecalhoDatagrama + 1 || d[0] != pacoteRegistro) return false;
  r.token.assign(reinterpret_cast<const char*>(d.data() + 1), 16);
  r.papel = d[cabecalhoDatagrama];
  if (r.papel != 'A' && r.papel != 'V') return false;
  r.locais.clear();
  std::string lista(reinterpret_cast<const char*>(d.data() + cabecalhoDatagrama + 1),
                    d.size() - cabecalhoDatagrama - 1);
  std::size_t ini = 0;
  while (ini <= lista.size() && !lista.empty() && r.locais.size() < maxLocais) {
    std::size_t fim = lista.find('\n', ini);
    if (fim == std::string::npos) fim = lista.size();
    std::string e = lista.substr(ini, fim - ini);
    if (!e.empty() && e.size() < 64) r.locais.push_back(e);
    ini = fim + 1;
  }
  return true;
}

base::Bytes montarListaDePares(const std::string& token, const std::vector<std::string>& enderecos) {
  base::Bytes d;
  d.push_back(pacotePar);
  d.insert(d.end(), token.begin(), token.end());
  for (std::size_t i = 0; i < enderecos.size(); ++i) {
    if (i) d.push_back('\n');
    d.insert(d.end(), enderecos[i].begin(), enderecos[i].end());
  }
  return d;
}

base::Vazio Encontro::iniciar(const std::string& local) {
  auto e = rede::EnderecoUDP::numerico(local);
  if (!e) return base::falha("listen udp " + local + ": " + e.error().texto);
  auto s = enderecoNaoEspecificado(local) ? rede::SocketUDP::abrir(e->porta()) : rede::SocketUDP::abrirEm(*e);
  if (!s) return base::falha(s.error());
  socket_ = std::move(*s);
  auto t = ferramentas::iniciarThread([this] { return std::thread([this] { laco(); }); });
  if (!t) return base::falha(t.error());
  t_ = std::move(*t);
  return {};
}

void Encontro::parar() {
  if (socket_) socket_->fechar();
  if (t_.joinable()) t_.join();
}

std::vector<std::string> Encontro::candidatos(const Lado& l) const {
  std::vector<std::string> v{l.publico.texto()};
  for (const auto& e : l.locais)
    if (e != v.front()) v.push_back(e);
  return v;
}

void Encontro::laco() {
  std::uint8_t buf[2048];
  for (;;) {
    rede::EnderecoUDP de;
    auto n = socket_->receber(std::span<std::uint8_t>(buf, sizeof buf), de);
    if (!n) {
      if (n.error().e(base::TipoErro::Prazo)) continue;
      return;  // closed
    }
    Registro r;
    if (!lerRegistro(base::Visao(buf, *n), r)) continue;
    if (!aceitar_(r.token)) continue;

    auto agora = std::chrono::steady_clock::now();
    for (auto it = pares_.begin(); it != pares_.end();)
      it = agora - it->second.criado > vidaDoPar ? pares_.erase(it) : std::next(it);
    auto it = pares_.find(r.token);
    if (it == pares_.end()) {
      if (pares_.size() >= maxPares) continue;
      it = pares_.emplace(r.token, Par{{}, {}, agora}).first;
    }
    Par& p = it->second;
    Lado& meu = r.papel == 'A' ? p.a : p.v;
    Lado& outro = r.papel == 'A' ? p.v : p.a;
    bool novo = !meu.conhecido;
    meu.publico = de;
    meu.locais = r.locais;
    meu.conhecido = true;
    if (!outro.conhecido) continue;
    auto lista = montarListaDePares(r.token, candidatos(outro));
    (void)socket_->enviar(lista, de);
    if (novo) {
      // The other side learns of us at once instead of on its next registration.
      auto volta = montarListaDePares(r.token, candidatos(meu));
      (void)socket_->enviar(volta, outro.publico);
    }
  }
}

}  // namespace servidor

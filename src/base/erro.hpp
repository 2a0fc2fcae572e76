#pragma once
// Errors are values: every fallible call returns Resultado<T>.
#include <string>
#include <utility>

#include "base/esperado.hpp"

namespace base {

// The kinds that callers test; everything else is Outro and is told apart by its text.
enum class TipoErro {
  Outro,
  Fim,            // "EOF": the stream ended cleanly between units
  FimInesperado,  // "unexpected EOF": the stream ended in the middle of a unit
  Prazo,          // "i/o timeout": a deadline passed
  Fechado,        // "use of closed network connection"
  GrandeDemais,   // "mensagem grande demais": a frame longer than the reader takes
};

struct Erro {
  TipoErro tipo = TipoErro::Outro;
  std::string texto;

  Erro() = default;
  explicit Erro(std::string t) : texto(std::move(t)) {}
  Erro(TipoErro k, std::string t) : tipo(k), texto(std::move(t)) {}

  const std::string& mensagem() const { return texto; }
  bool e(TipoErro k) const { return tipo == k; }

  static Erro fim() { return {TipoErro::Fim, "EOF"}; }
  static Erro fimInesperado() { return {TipoErro::FimInesperado, "unexpected EOF"}; }
  static Erro prazo() { return {TipoErro::Prazo, "i/o timeout"}; }
  static Erro fechado() { return {TipoErro::Fechado, "use of closed network connection"}; }
  static Erro grandeDemais() { return {TipoErro::GrandeDemais, "mensagem grande demais"}; }
};

template <class T>
using Resultado = expected<T, Erro>;
using Vazio = expected<void, Erro>;

// return falha("texto"); / return falha(erro);
inline unexpected<Erro> falha(std::string texto) { return unexpected<Erro>(Erro(std::move(texto))); }
inline unexpected<Erro> falha(Erro e) { return unexpected<Erro>(std::move(e)); }

// Prefixes a caller's context the way the platform does ("dial tcp ADDR: " + cause), keeping the kind.
inline Erro contexto(std::string prefixo, const Erro& causa) { return {causa.tipo, std::move(prefixo) + causa.texto}; }

}  // namespace base

#pragma once
// No-throw JSON helpers over nlohmann-json. `Json` keeps keys sorted (map-like files);
// `JsonOrdenado` keeps insertion order (records whose member order is fixed).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/erro.hpp"

namespace base {

using Json = nlohmann::json;
using JsonOrdenado = nlohmann::ordered_json;

// Parses; a syntax error becomes an Erro with the parser's message.
[[nodiscard]] Resultado<Json> lerJson(std::string_view texto);
[[nodiscard]] Resultado<JsonOrdenado> lerJsonOrdenado(std::string_view texto);
// Serialises; invalid UTF-8 in strings is replaced, never thrown. recuo < 0: compact.
std::string escreverJson(const Json& j, int recuo = -1);
std::string escreverJson(const JsonOrdenado& j, int recuo = -1);
// The member `chave` when it is a string; else empty.
std::string textoDe(const Json& j, std::string_view chave);

}  // namespace base

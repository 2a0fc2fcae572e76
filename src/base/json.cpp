#include "base/json.hpp"

namespace base {
namespace {

template <class J>
Resultado<J> ler(std::string_view texto) {
  try {
    return J::parse(texto.begin(), texto.end());
  } catch (const std::exception& e) {
    return falha(e.what());
  }
}

template <class J>
std::string escrever(const J& j, int recuo) {
  try {
    return j.dump(recuo, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

Resultado<Json> lerJson(std::string_view texto) { return ler<Json>(texto); }
Resultado<JsonOrdenado> lerJsonOrdenado(std::string_view texto) { return ler<JsonOrdenado>(texto); }
std::string escreverJson(const Json& j, int recuo) { return escrever(j, recuo); }
std::string escreverJson(const JsonOrdenado& j, int recuo) { return escrever(j, recuo); }

std::string textoDe(const Json& j, std::string_view chave) {
  if (!j.is_object()) return {};
  auto it = j.find(chave);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace base

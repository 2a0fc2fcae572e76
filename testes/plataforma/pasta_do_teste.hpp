#pragma once
// A fresh temporary folder for each test, holding the user's configuration and local data folders
// as the environment names them: the XDG variables on Linux, AppData and LocalAppData on Windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifdef _WIN32
#include "plataforma/windows/texto_largo.hpp"
#endif

namespace teste_plataforma {

#ifdef _WIN32
inline constexpr char separador = '\\';
inline constexpr const char* variavelConfiguracao = "AppData";
inline constexpr const char* variavelDados = "LocalAppData";
#else
inline constexpr char separador = '/';
inline constexpr const char* variavelConfiguracao = "XDG_CONFIG_HOME";
inline constexpr const char* variavelDados = "XDG_DATA_HOME";
#endif

// Sets (or, with null, removes) a variable in the process environment, where both the C runtime
// and the system read it.
inline void definirVariavel(const std::string& nome, const char* valor) {
#ifdef _WIN32
  // An empty value removes the variable, from the runtime's copy and the system's block alike.
  ::_wputenv_s(plataforma::windows::largo(nome).c_str(), valor ? plataforma::windows::largo(valor).c_str() : L"");
#else
  if (valor)
    ::setenv(nome.c_str(), valor, 1);
  else
    ::unsetenv(nome.c_str());
#endif
}

inline std::string utf8(const std::filesystem::path& p) {
  auto u = p.u8string();
  return {reinterpret_cast<const char*>(u.data()), u.size()};
}
inline std::filesystem::path caminho(const std::string& utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string ler(const std::string& arquivo) {
  std::ifstream f(caminho(arquivo), std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
inline void escrever(const std::string& arquivo, const std::string& conteudo) {
  std::filesystem::create_directories(caminho(arquivo).parent_path());
  std::ofstream(caminho(arquivo), std::ios::binary) << conteudo;
}

class PastaDoTeste : public testing::Test {
 public:
  void SetUp() override {
    std::random_device aleatorio;
    auto p = std::filesystem::temp_directory_path() / ("tq-plataforma-" + std::to_string(aleatorio()));
    ASSERT_TRUE(std::filesystem::create_directory(p));
    raiz = utf8(p);
    configuracao = junto(raiz, "config");
    dados = junto(raiz, "dados");
    definirVariavel(variavelConfiguracao, configuracao.c_str());
    definirVariavel(variavelDados, dados.c_str());
#ifndef _WIN32
    definirVariavel("HOME", junto(raiz, "home").c_str());
#endif
  }
  void TearDown() override {
    std::error_code e;
    std::filesystem::remove_all(caminho(raiz), e);
  }

  static std::string junto(const std::string& pasta, const std::string& nome) { return pasta + separador + nome; }

  std::string raiz, configuracao, dados;
};

}  // namespace teste_plataforma

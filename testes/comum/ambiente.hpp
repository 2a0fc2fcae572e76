#pragma once
// A private home for each test: configuration and local data folders under a fresh temporary
// folder, pointed at through the XDG variables, and the machine GUID read from a file of ours.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/maquina.hpp"
#include "plataforma/selado.hpp"

namespace teste {

// The entropy the sealed store's tests seal with.
inline const std::string entropia = "entropia de teste";

inline std::string lerTudo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Missing folders are made owner-only, as the program makes its own.
inline void escreverTudo(const std::string& caminho, const std::string& conteudo) {
  auto pasta = std::filesystem::path(caminho).parent_path();
  if (std::filesystem::create_directories(pasta))
    std::filesystem::permissions(pasta, std::filesystem::perms::owner_all);
  std::ofstream(caminho, std::ios::binary) << conteudo;
}

inline unsigned modo(const std::string& caminho) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// A private home, made by abrirCasa and removed by fecharCasa: ComPasta makes one around each
// test, and a fixture built on another base holds one itself.
class CasaDoTeste {
 public:
  void abrirCasa() {
    char modelo[] = "/tmp/tq-testeXXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    raiz = modelo;
    ::setenv("HOME", (raiz + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (raiz + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (raiz + "/dados").c_str(), 1);
    // No session bus: the sealed store keeps its key in the file, and a test never reaches the
    // keyring of whoever runs it.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    originaisMaquina = plataforma::arquivosMaquina();
    usarGuid("3d1219c7c4c5404aaa1f6d2a48adfda4\n");
  }
  void fecharCasa() {
    if (raiz.empty()) return;
    plataforma::definirArquivosMaquina(originaisMaquina);
    std::error_code e;
    std::filesystem::remove_all(raiz, e);
  }
  // Plays a computer whose machine-id file holds `conteudo`.
  void usarGuid(const std::string& conteudo) {
    static int n = 0;
    std::string arquivo = raiz + "/machine-id-" + std::to_string(n++);
    escreverTudo(arquivo, conteudo);
    plataforma::definirArquivosMaquina({arquivo});
  }
  std::string pastaPrograma() const { return raiz + "/config/TavelQuimora"; }

  std::string raiz;
  std::vector<std::string> originaisMaquina;
};

class ComPasta : public testing::Test, public CasaDoTeste {
 public:
  void SetUp() override { abrirCasa(); }
  void TearDown() override { fecharCasa(); }
};

// Several threads sealing at once before any master key exists: every seal must open afterwards,
// that is, all of them ended up under one key.
inline void selarDeVariasThreads(const std::string& entropia) {
  constexpr int n = 8;
  std::vector<base::Resultado<base::Bytes>> selados(n);
  {
    std::vector<std::jthread> ts;
    for (int i = 0; i < n; ++i)
      ts.emplace_back([&, i] { selados[i] = plataforma::proteger(base::visao("x"), base::visao(entropia)); });
  }
  for (auto& s : selados) {
    ASSERT_TRUE(s) << s.error().texto;
    EXPECT_TRUE(plataforma::abrir(*s, base::visao(entropia)));
  }
}

}  // namespace teste

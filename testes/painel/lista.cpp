// The computer list: which row a point is on, the Connect button, the wheel, the pointer, the
// menu, and how long ago a computer was seen.
#include "painel_teste.hpp"
#include "visualizador/formatar.hpp"

namespace {

using namespace visualizador;

class Lista : public testes::PainelTeste {
 public:
  // Signed in, on the account screen, with n computers listed: even ones on line.
  painel& comLinhas(int n, double escala = 1) {
    guardarLogin(testes::loginDeTeste());
    auto& p = iniciar(escala);
    conta::Resposta r;
    r.Email = "ana@exemplo.com";
    for (int i = 0; i < n; ++i)
      r.Dispositivos.push_back({std::to_string(100000000 + i), "pc" + std::to_string(i), i % 2 == 0, 0});
    p.mostrarLista(r);
    return p;
  }
};

TEST_F(Lista, LinhaEmEBotao) {
  auto& p = comLinhas(5);
  ASSERT_EQ(p.larguraLista(), 494);
  ASSERT_EQ(p.alturaLista(), 236);
  struct Caso {
    int rolagem, y, linha;
  };
  for (const Caso& c : {Caso{0, -1, -1},
                        {0, 0, 0},
                        {0, 63, 0},
                        {0, 64, 1},
                        {0, 319, 4},
                        {0, 320, -1},
                        {84, 0, 1},
                        {84, 235, 4},
                        {84, 236, -1}}) {
    p.rolagem = c.rolagem;
    EXPECT_EQ(p.linhaEm(c.y), c.linha) << c.rolagem << " " << c.y;
  }
  p.rolagem = 0;
  auto b = p.botaoDaLinha(2, 494);
  EXPECT_EQ((std::array{b.bx, b.by, b.bw, b.bh}), (std::array{382, 143, 96, 34}));
  p.rolagem = 10;
  EXPECT_EQ(p.botaoDaLinha(2, 494).by, 133);
  p.escala = 1.5;
  p.rolagem = 0;
  b = p.botaoDaLinha(1, 741);
  EXPECT_EQ((std::array{b.bx, b.by, b.bw, b.bh}), (std::array{573, 96 + 22, 144, 51}));
}

TEST_F(Lista, Roda) {
  auto& p = comLinhas(10);  // 640 pixels in a 236-pixel window: at most 404
  struct Caso {
    int delta, rolagem;
  };
  for (const Caso& c :
       {Caso{-240, 128}, {-120, 192}, {240, 64}, {240, 0}, {120, 0}, {-1200, 404}, {-120, 404}, {60, 372}, {-1, 372}}) {
    p.roda(c.delta);
    EXPECT_EQ(p.rolagem, c.rolagem) << c.delta;
  }
  // A list shorter than its window never scrolls.
  auto& curta = comLinhas(2);
  curta.roda(-240);
  EXPECT_EQ(curta.rolagem, 0);
}

TEST_F(Lista, MostrarListaLimitaELimpaErro) {
  auto& p = comLinhas(10);
  p.roda(-2400);
  ASSERT_EQ(p.rolagem, 404);
  p.erro("falhou");
  conta::Resposta r;
  r.Email = "ana@exemplo.com";
  r.Dispositivos.resize(4);
  p.mostrarLista(r);
  EXPECT_EQ(p.rolagem, 20);
  EXPECT_EQ(p.status, "");
  EXPECT_FALSE(p.statusErro);
  p.aviso("neutro");
  p.mostrarLista(r);
  EXPECT_EQ(p.status, "neutro") << "a neutral text survives a refresh";
}

TEST_F(Lista, PonteiroCliquesEMenu) {
  agente = {true, "100000002", "s", "ana@exemplo.com", true, ""};
  auto& p = comLinhas(4);  // rows 0 and 2 on line; row 2 is this computer
  const auto b0 = p.botaoDaLinha(0, 494);

  p.listaMovimento(10, 70);
  EXPECT_EQ(p.sobre, 1);
  EXPECT_TRUE(p.rastreando);
  p.listaSaida();
  EXPECT_EQ(p.sobre, -1);
  EXPECT_FALSE(p.rastreando);

  EXPECT_TRUE(p.listaMao(b0.bx, b0.by));
  EXPECT_FALSE(p.listaMao(b0.bx - 1, b0.by));
  EXPECT_FALSE(p.listaMao(b0.bx, 64 + b0.by)) << "off-line row: no button";
  EXPECT_FALSE(p.listaMao(b0.bx, 128 + b0.by)) << "this computer: no button";

  p.listaClique(b0.bx - 1, b0.by);  // outside the button: nothing
  EXPECT_TRUE(programas.empty());
  p.listaClique(b0.bx, b0.by);
  ASSERT_EQ(programas.size(), 1u);
  EXPECT_EQ(programas[0].first, (std::vector<std::string>{"/opt/tq/visualizador", "-servidor", "conta.exemplo:7070",
                                                          "-id", "100000000", "-nome", "pc0", "-conta"}));
  EXPECT_EQ(programas[0].second, (std::vector<std::string>{"TAVELQUIMORA_SENHA="}));
  EXPECT_EQ(p.status, "Conectando em pc0…");

  p.listaDuploClique(0, 64 + 5);
  EXPECT_EQ(p.status, "pc1 está desligado ou sem internet.");
  EXPECT_TRUE(p.statusErro);
  p.listaDuploClique(0, 128 + 5);
  EXPECT_EQ(p.status, "Este é o computador que você está usando.");
  p.listaDuploClique(0, 4 * 64 + 5);  // below the last row
  EXPECT_EQ(programas.size(), 1u);

  // The menu: "Conectar" greyed on an off-line row; "Tirar da lista" asks first.
  janela->escolha = 2;
  janela->resposta = false;
  p.listaCliqueDireito(30, 64 + 5);
  ASSERT_EQ(janela->menus.size(), 1u);
  const auto& m = janela->menus[0];
  EXPECT_EQ(m.x, 30);
  EXPECT_EQ(m.y, 69);
  ASSERT_EQ(m.itens.size(), 2u);
  EXPECT_EQ(m.itens[0].texto, "Conectar");
  EXPECT_FALSE(m.itens[0].ativo);
  EXPECT_EQ(m.itens[1].texto, "Tirar da lista");
  EXPECT_TRUE(m.itens[1].ativo);
  ASSERT_EQ(janela->perguntas.size(), 1u);
  EXPECT_EQ(janela->perguntas[0],
            "Tirar pc1 (100 000 001) da sua lista?\n\nEle continua acessível pelo ID e senha dele.");
  p.listaCliqueDireito(30, 4 * 64 + 5);
  EXPECT_EQ(janela->menus.size(), 1u) << "below the last row: no menu";
}

TEST(VistoHa, Idades) {
  const std::int64_t agora = 1'800'000'000;
  struct Caso {
    std::int64_t idade;
    const char* texto;
  };
  for (const Caso& c : {Caso{59, " agora há pouco"},
                        {60, " há 1 min"},
                        {3599, " há 59 min"},
                        {3600, " há 1 h"},
                        {47 * 3600 + 59 * 60, " há 47 h"},
                        {48 * 3600, " há 2 dias"},
                        {71 * 3600, " há 2 dias"},
                        {72 * 3600, " há 3 dias"},
                        {-500, " agora há pouco"}})
    EXPECT_EQ(vistoHa(agora - c.idade, agora), c.texto) << c.idade;
  EXPECT_EQ(vistoHa(0, agora), "");
}

TEST(FormatarID, Grupos) {
  for (auto [id, texto] :
       {std::pair{"123456789", "123 456 789"}, {"12345678", "12345678"}, {"1234567890", "1234567890"}, {"", ""}})
    EXPECT_EQ(formatarID(id), texto);
}

}  // namespace

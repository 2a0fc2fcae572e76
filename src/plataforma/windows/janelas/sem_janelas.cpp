// What of the window system on Windows has no backend yet (win32/ has the session window): the
// panel cannot be opened, and asking for it says so, so that it ends with a plain message instead
// of a crash. Drawing is never reached, since no picture can be made.
#include <cstdio>

#include "plataforma/caixa_erro.hpp"
#include "plataforma/desenho.hpp"
#include "plataforma/janela_painel.hpp"
#include "plataforma/marca.hpp"

namespace plataforma {

namespace {

base::Erro semJanelas() { return base::Erro("as janelas ainda não estão disponíveis neste sistema"); }

}  // namespace

base::Resultado<std::unique_ptr<JanelaPainel>> JanelaPainel::criar(const std::string&, EventosPainel) {
  return base::falha(semJanelas());
}

// The caller has logged the text already, and there is no box to show it in.
void erroJanela(const std::string&) {}

void definirIcones(JanelaNativa*, std::span<const Imagem* const>) {}
bool definirCoresDoTitulo(JanelaNativa*, std::uint32_t, std::uint32_t) { return false; }

struct Imagem::Nativa {};
struct Fonte::Nativa {};
struct Contexto::Nativa {};

Imagem::Imagem(std::unique_ptr<Nativa> n) : n_(std::move(n)) {}
Imagem::Imagem(Imagem&&) noexcept = default;
Imagem& Imagem::operator=(Imagem&&) noexcept = default;
Imagem::~Imagem() = default;
base::Resultado<Imagem> Imagem::criar(int, int) { return base::falha(semJanelas()); }
int Imagem::largura() const { return 0; }
int Imagem::altura() const { return 0; }
std::uint8_t* Imagem::pixels() { return nullptr; }
const std::uint8_t* Imagem::pixels() const { return nullptr; }
void Imagem::marcarAlterada() {}
std::uint32_t Imagem::pixel(int, int) const { return 0; }

Fonte::Fonte(int px, int peso) : px_(px), peso_(peso), n_(std::make_unique<Nativa>()) {}
Fonte::~Fonte() = default;

Contexto::Contexto(Imagem& alvo) : alvo_(alvo), n_(std::make_unique<Nativa>()) {}
Contexto::~Contexto() = default;
int Contexto::largura() const { return alvo_.largura(); }
int Contexto::altura() const { return alvo_.altura(); }
void Contexto::preencher(int, int, int, int, std::uint32_t) {}
void Contexto::retanguloArredondado(double, double, double, double, double, std::uint32_t) {}
void Contexto::elipse(double, double, double, double, std::uint32_t) {}
void Contexto::imagem(const Imagem&, double, double, double, double) {}
void Contexto::texto(const Fonte&, std::string_view, int, int, int, int, std::uint32_t, const FormatoTexto&) {}

}  // namespace plataforma

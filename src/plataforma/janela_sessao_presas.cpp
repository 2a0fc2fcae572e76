#include "plataforma/janela_sessao_presas.hpp"

#include <algorithm>

namespace plataforma {

void Pressionadas::tecla(unsigned codigo, std::span<const TeclaWindows> teclas, bool desce) {
  auto desta = [codigo](const Item& i) { return i.codigo == codigo && i.solta.ehTecla; };
  if (!desce) {
    std::erase_if(itens_, desta);
    return;
  }
  if (codigo == 0 || std::ranges::any_of(itens_, desta)) return;
  for (const auto& t : teclas) itens_.push_back({codigo, {true, t, {}}});
}

bool Pressionadas::botao(BotaoSessao b, bool desce) {
  auto deste = [b](const Item& i) { return !i.solta.ehTecla && i.solta.botao == b; };
  if (!desce) return std::erase_if(itens_, deste) > 0;
  if (!std::ranges::any_of(itens_, deste)) itens_.push_back({0, {false, {}, b}});
  return true;
}

std::vector<Pressionadas::Solta> Pressionadas::soltar(bool botoes) {
  std::vector<Solta> r;
  for (auto i = itens_.rbegin(); i != itens_.rend(); ++i)
    if ((botoes || i->solta.ehTecla) && std::ranges::find(r, i->solta) == r.end()) r.push_back(i->solta);
  std::erase_if(itens_, [botoes](const Item& i) { return botoes || i.solta.ehTecla; });
  return r;
}

std::vector<Pressionadas::Solta> Pressionadas::soltarTodas() { return soltar(true); }
std::vector<Pressionadas::Solta> Pressionadas::soltarTeclas() { return soltar(false); }

}  // namespace plataforma

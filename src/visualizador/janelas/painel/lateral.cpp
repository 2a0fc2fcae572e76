// The dark sidebar's texts: brand, this computer's ID and password, the access state.
#include <string>

#include "visualizador/formatar.hpp"
#include "visualizador/janelas/painel/escrita.hpp"

namespace visualizador {

namespace {

// One "•" per byte, not per character: the length shown is the length stored, and it says
// nothing more about the password than that.
std::string senhaMostrada(const painel& p) {
  if (p.mostrarSenhaPC) return p.local.Senha;
  std::string s;
  for (std::size_t i = 0; i < p.local.Senha.size(); ++i) s += "\u2022";
  return s;
}

}  // namespace

void textosLateral(const painel& p, contexto& dc) {
  const fontes& f = p.f;
  const agenteLocal& l = p.local;
  escreverEm(p, dc, f.marca, "Tavel Quimora", 80, 26, 170, 26, corBranco, dtUmaLinha);
  escreverEm(p, dc, f.pequena, "Veltrano", 80, 52, 170, 20, corCiano, dtUmaLinha);
  escreverEm(p, dc, f.secao, "ESTE COMPUTADOR", 24, 112, 212, 16, corCinzaClaro, dtUmaLinha);
  if (l.existe) {
    escreverEm(p, dc, f.pequena, "ID", 24, 136, 212, 18, corCinzaClaro, dtUmaLinha);
    escreverEm(p, dc, f.id, formatarID(l.ID), 24, 154, 222, 36, corBranco, dtUmaLinha);
    escreverEm(p, dc, f.pequena, "Senha", 24, 198, 212, 18, corCinzaClaro, dtUmaLinha);
    escreverEm(p, dc, f.senha, senhaMostrada(p), 24, 216, 150, 28, corBranco, dtUmaLinha);
    escreverEm(p, dc, f.pequena, l.rodando ? "Pronto para receber acesso" : "Acesso desligado", 42, 265, 200, 22,
               corBranco, dtUmaLinha);
    if (!l.Conta.empty())
      escreverEm(p, dc, f.pequena, "Na conta " + l.Conta, 24, 292, 216, 36, corCinzaClaro, dtQuebra | dtReticencias);
  } else {
    escreverEm(p, dc, f.pequena,
               l.exe.empty() ? "Para receber acesso, instale o Tavel Quimora neste computador."
                             : "O acesso a este computador ainda não foi ligado.",
               24, 136, 212, 60, corCinzaClaro, dtQuebra);
  }
  escreverEm(p, dc, f.pequena, "v0.4", 196, 502, 40, 20, corCinzaClaro, dtDireita | dtUmaLinha);
}

}  // namespace visualizador

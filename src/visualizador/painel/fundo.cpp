// Background work: one task at a time hands its result back to the window's thread as a UI step.
#include <chrono>
#include <condition_variable>
#include <list>
#include <thread>

#include "base/log.hpp"
#include "base/thread.hpp"
#include "visualizador/painel/painel.hpp"

namespace visualizador {

namespace {

// A task's thread and whether its work has ended.
struct Estado {
  std::mutex mu;
  bool acabou = false;
  bool solta = false;
};
struct Tarefa {
  std::thread t;
  std::shared_ptr<Estado> estado = std::make_shared<Estado>();
};

bool acabou(const Tarefa& t) {
  std::lock_guard trava(t.estado->mu);
  return t.estado->acabou;
}

// Joins and drops the tasks of `lista` that have ended; the rest stay.
void colher(std::list<Tarefa>& lista) {
  for (auto i = lista.begin(); i != lista.end();) {
    if (acabou(*i)) {
      i->t.join();
      i = lista.erase(i);
    } else {
      ++i;
    }
  }
}

// Tasks let go by a panel that went while they still ran. Their threads are kept here, never
// detached: whoever waits for them joins them, so a thread has wholly ended (its thread-local
// state released too) before the wait returns. The program itself ends without waiting.
struct Soltas {
  std::mutex mu;
  std::condition_variable acabou;
  std::list<Tarefa> lista;
  int rodando = 0;
};
Soltas& soltas() {
  static Soltas* s = new Soltas;  // never destroyed: a task may end while the process exits
  return *s;
}

}  // namespace

// Threads are kept until they end; the next start reaps the ended ones.
struct painel::Tarefas {
  std::list<Tarefa> lista;

  [[nodiscard]] base::Vazio iniciar(std::function<void()> f) {
    colher(lista);
    Tarefa t;
    auto iniciada = base::iniciarThread([&] {
      return std::thread([f = std::move(f), estado = t.estado]() mutable {
        {
          auto trabalho = std::move(f);
          trabalho();
        }  // what the work holds goes before the task counts as ended
        std::lock_guard trava(estado->mu);
        estado->acabou = true;
        if (estado->solta) {
          std::lock_guard s(soltas().mu);
          --soltas().rodando;
          soltas().acabou.notify_all();
        }
      });
    });
    if (!iniciada) return base::falha(iniciada.error());
    t.t = std::move(*iniciada);
    lista.push_back(std::move(t));
    return {};
  }

  // A task still running when the window has gone (a request waiting for the network, a viewer
  // still open) holds only its own copies and its share of the mail box, so it is let go; the
  // program then ends without waiting for it (see tarefasSoltas).
  ~Tarefas() {
    colher(lista);
    for (auto& t : lista) {
      std::lock_guard trava(t.estado->mu);
      if (t.estado->acabou) {
        t.t.join();
        continue;
      }
      t.estado->solta = true;
      std::lock_guard s(soltas().mu);
      ++soltas().rodando;
      soltas().lista.push_back(std::move(t));
    }
  }
};

int tarefasSoltas() {
  std::lock_guard s(soltas().mu);
  return soltas().rodando;
}

bool esperarTarefasSoltas(std::chrono::milliseconds limite) {
  std::list<Tarefa> vistas;
  bool todas = false;
  {
    std::unique_lock s(soltas().mu);
    todas = soltas().acabou.wait_for(s, limite, [] { return soltas().rodando == 0; });
    vistas.splice(vistas.end(), soltas().lista);
  }
  // Looked at and joined outside the list's lock: an ending thread takes its own lock, then the
  // list's, to count itself out.
  colher(vistas);
  std::lock_guard s(soltas().mu);
  soltas().lista.splice(soltas().lista.end(), vistas);
  return todas;
}

painel::painel(DependenciasPainel d) : correio(std::make_shared<Correio>()), dep(std::move(d)) {}

painel::~painel() {
  desligar();
  tarefas_.reset();
}

void painel::desligar() {
  std::vector<std::function<void()>> descartados;
  {
    std::lock_guard trava(correio->mu);
    correio->janela = nullptr;
    descartados.swap(correio->fila);
  }
}

base::Vazio painel::emSegundoPlano(std::function<void()> f) {
  if (!tarefas_) tarefas_ = std::make_unique<Tarefas>();
  return tarefas_->iniciar(std::move(f));
}

void painel::noFundo(std::function<std::function<void()>()> trabalho) {
  if (ocupado) return;
  ocupado = true;
  redesenhar();
  auto iniciada = emSegundoPlano([this, c = correio, trabalho = std::move(trabalho)] {
    std::function<void()> passo = trabalho();
    // Runs on the window's thread, and only while the panel lives: the panel empties the box
    // and unhooks the window before it goes.
    auto naJanela = [this, passo = std::move(passo)] {
      ocupado = false;
      if (passo) passo();
      redesenhar();
    };
    std::lock_guard trava(c->mu);
    if (!c->janela) return;
    c->fila.push_back(std::move(naJanela));
    c->janela->postar();
  });
  if (!iniciada) {
    ocupado = false;
    erro("Não foi possível iniciar a tarefa: " + iniciada.error().texto);
  }
}

void painel::rodarFila() {
  std::vector<std::function<void()>> passos;
  {
    std::lock_guard trava(correio->mu);
    passos.swap(correio->fila);
  }
  for (auto& p : passos) p();
}

}  // namespace visualizador

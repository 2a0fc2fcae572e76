#!/usr/bin/env bash
# The main job: our own server and agent on this machine, and the viewer against them.
# Builds if needed, starts `servidor` and `agente` on loopback with temporary folders. With a
# display it opens the panel, already pointed at that server (its settings hold the server and
# its pin), with our agent installed next to the viewer so that "Ligar o acesso" turns this
# computer's access on; the demo agent's ID and password are printed for "Conectar sem conta".
# That agent serves a real desktop: a display of its own (Xvfb) running a terminal, whose screen
# the session shows and whose keyboard and mouse it drives (DEMO_TELA=sintetica: the synthetic
# screen instead).
# Without a display it opens a session on the agent headless and saves the first frame as a PNG.
# Everything it started is stopped when it ends.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
bash scripts/dependencias.sh
if [ ! -x build/src/visualizador ] || [ ! -x build/ferramentas/servidor ] || [ ! -x build/ferramentas/agente ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)" --target visualizador servidor agente

tmp=$(mktemp -d /tmp/demo-visualizador.XXXXXX)
pids=()
parar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap parar EXIT

porta=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
servidor="127.0.0.1:$porta"
mkdir -p "$tmp/servidor" "$tmp/agente" "$tmp/visualizador"

build/ferramentas/servidor -host 127.0.0.1 -porta "$porta" -dados "$tmp/servidor" 2>"$tmp/servidor.log" &
pids+=($!)
tela=()
if [ -n "${DISPLAY:-}" ] && [ "${DEMO_TELA:-x11}" = x11 ]; then
  # A free display number: no lock file, or one whose process is gone.
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] && kill -0 "$(tr -d ' ' <"/tmp/.X$n-lock")" 2>/dev/null && continue
    [ -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] && continue
    remoto=":$n"
    break
  done
  Xvfb "$remoto" -screen 0 1280x800x24 -nolisten tcp 2>"$tmp/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do DISPLAY="$remoto" xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  (cd "$tmp" && DISPLAY="$remoto" SHELL=/bin/bash exec xterm -geometry 140x50+0+0 -fa Monospace -fs 11) &
  pids+=($!)
  tela=(-tela x11 -display "$remoto")
  echo "o agente da demo serve a tela $remoto (um terminal no Xvfb)"
fi
XDG_CONFIG_HOME="$tmp/agente" build/ferramentas/agente -servidor "$servidor" -registro "$tmp/entrada.jsonl" \
  "${tela[@]}" 2>"$tmp/agente.log" &
pids+=($!)

# The agent writes its ID and password on first start.
conf="$tmp/agente/TavelQuimora/agente.json"
for _ in $(seq 100); do [ -s "$conf" ] && break; sleep 0.1; done
id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["id"])' "$conf")
senha=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["senha"])' "$conf")
for _ in $(seq 100); do grep -q "conectado ao servidor" "$tmp/agente.log" && break; sleep 0.1; done

export XDG_CONFIG_HOME="$tmp/visualizador" HOME="$tmp/visualizador"
echo "servidor $servidor, computador $id"
if [ -n "${DISPLAY:-}" ]; then
  # The viewer as installed: the agent's executable beside it.
  programa="$tmp/programa"
  mkdir -p "$programa"
  cp build/src/visualizador build/ferramentas/agente "$programa/"
  impressao=$(python3 -c 'import hashlib,ssl,sys; print(hashlib.sha256(ssl.PEM_cert_to_DER_cert(open(sys.argv[1]).read())).hexdigest())' \
    "$tmp/servidor/certificado.pem")
  pasta="$tmp/visualizador/TavelQuimora"
  mkdir -p -m 700 "$pasta"
  printf '{\n  "%s": "%s",\n  "_servidor": "%s"\n}' "$servidor" "$impressao" "$servidor" >"$pasta/visualizador.json"
  # This computer's agent, once turned on from the panel, reports to the same server.
  printf '{\n  "impressao_servidor": "%s",\n  "servidor": "%s"\n}' "$impressao" "$servidor" >"$pasta/agente.json"
  chmod 600 "$pasta/visualizador.json" "$pasta/agente.json"
  export XDG_DATA_HOME="$tmp/visualizador/dados"
  echo "no painel: crie uma conta, ou use \"Conectar sem conta\" com o ID $id e a senha $senha"
  "$programa/visualizador"
  # A turned-on agent of this computer runs detached: stop it with the rest.
  trava="$pasta/agente.trava"
  [ -s "$trava" ] && kill "$(cat "$trava")" 2>/dev/null || true
else
  png="$tmp/primeiro-quadro.png"
  TAVELQUIMORA_SENHA="$senha" build/src/visualizador -servidor "$servidor" -id "$id" -teste "$png"
  echo "primeiro quadro salvo em $png"
fi

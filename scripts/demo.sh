#!/usr/bin/env bash
# The main job: a session against our own server and agent on this machine.
# Builds if needed, starts `servidor` and `agente` on loopback with temporary folders, and runs
# `visualizador` on the agent: in a window when a display is available, otherwise headless,
# saving the first frame as a PNG. Everything it started is stopped when it ends.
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
XDG_CONFIG_HOME="$tmp/agente" build/ferramentas/agente -servidor "$servidor" -registro "$tmp/entrada.jsonl" \
  2>"$tmp/agente.log" &
pids+=($!)

# The agent writes its ID and password on first start.
conf="$tmp/agente/TavelQuimora/agente.json"
for _ in $(seq 100); do [ -s "$conf" ] && break; sleep 0.1; done
id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["id"])' "$conf")
senha=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["senha"])' "$conf")
for _ in $(seq 100); do grep -q "conectado ao servidor" "$tmp/agente.log" && break; sleep 0.1; done

export XDG_CONFIG_HOME="$tmp/visualizador" HOME="$tmp/visualizador"
export TAVELQUIMORA_SENHA="$senha"
echo "servidor $servidor, computador $id"
if [ -n "${DISPLAY:-}" ]; then
  build/src/visualizador -servidor "$servidor" -id "$id"
else
  png="$tmp/primeiro-quadro.png"
  build/src/visualizador -servidor "$servidor" -id "$id" -teste "$png"
  echo "primeiro quadro salvo em $png"
fi

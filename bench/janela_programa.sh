#!/usr/bin/env bash
# The program's own session window showing our agent's 1920x1080 screen at 30 frames per second,
# on a private Xvfb with openbox, for SEGUNDOS after a settling time: the CPU of the process that
# shows the window, and, where the window system can count them, the paints per second. Prints one
# line per program given, so that the Linux program and the Windows one under Wine are measured in
# the same run, one after the other.
#   bench/janela_programa.sh BUILD_LINUX SEGUNDOS PROGRAMA...
# PROGRAMA: the Linux visualizador, or the Wine launcher script that scripts/windows/testar.sh
# writes (build-win/visualizador-wine), whose paints are counted from Wine's own trace of
# StretchDIBits in a second run (the trace slows it, so the CPU figure comes from the first).
set -uo pipefail
build=$(realpath "$1")
segundos=$2
shift 2
hz=$(getconf CLK_TCK)
# Wine's debug channel whose trace names StretchDIBits.
RASTRO_WINE=${RASTRO_WINE:-trace+bitmap}

# The process that shows the window: the program itself, or under Wine the .exe's own process.
processo_da_janela() {
  local raiz=$1 p c
  for p in $(pgrep -f 'visualizador'); do
    c=$(tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null)
    [[ $c == *'visualizador.exe'* && $c != *lancador* ]] && { echo "$p"; return; }
  done
  echo "$raiz"
}

cpu() { awk '{ print $14 + $15 }' /proc/"$1"/stat 2>/dev/null || echo 0; }

# programa, contar (sim|não): prints "CPU% paints/s"
medir() {
  local programa=$1 contar=$2 tmp d porta id senha vp alvo t0 t1 n0 n1
  tmp=$(mktemp -d)
  d=:$((200 + RANDOM % 300))
  Xvfb "$d" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  local xp=$!
  sleep 1
  DISPLAY=$d openbox --sm-disable >/dev/null 2>&1 &
  local op=$!
  porta=$((20000 + RANDOM % 20000))
  "$build"/ferramentas/servidor -host 127.0.0.1 -porta "$porta" -dados "$tmp/srv" >"$tmp/srv.log" 2>&1 &
  local sp=$!
  sleep 1
  XDG_CONFIG_HOME=$tmp/ag "$build"/ferramentas/agente -servidor 127.0.0.1:"$porta" -largura 1920 -altura 1080 \
    -qps 30 >"$tmp/ag.log" 2>&1 &
  local ap=$!
  for _ in $(seq 50); do [[ -s $tmp/ag/TavelQuimora/agente.json ]] && grep -q conectado "$tmp/ag.log" && break; sleep 0.2; done
  id=$(python3 -c "import json,sys;print(json.load(open(sys.argv[1]))['id'])" "$tmp/ag/TavelQuimora/agente.json")
  senha=$(python3 -c "import json,sys;print(json.load(open(sys.argv[1]))['senha'])" "$tmp/ag/TavelQuimora/agente.json")
  mkdir -p "$tmp/h" "$tmp/c" "$tmp/d"
  if [[ $contar == sim ]]; then
    # The same launcher with Wine's trace of the bitmap calls on.
    sed "s/WINEDEBUG=-all/WINEDEBUG=$RASTRO_WINE/" "$programa" >"$tmp/lancador"
    chmod +x "$tmp/lancador"
    programa=$tmp/lancador
  fi
  env DISPLAY="$d" HOME="$tmp/h" XDG_CONFIG_HOME="$tmp/c" XDG_DATA_HOME="$tmp/d" TAVELQUIMORA_SENHA="$senha" \
    NO_AT_BRIDGE=1 "$programa" -servidor 127.0.0.1:"$porta" -id "$id" -sem-direto >"$tmp/v.log" 2>&1 &
  vp=$!
  sleep 8  # connection, the window, the first frames
  alvo=$(processo_da_janela "$vp")
  t0=$(cpu "$alvo")
  n0=$(grep -c 'StretchDIBits' "$tmp/v.log")
  sleep "$segundos"
  t1=$(cpu "$alvo")
  n1=$(grep -c 'StretchDIBits' "$tmp/v.log")
  echo "$(( (t1 - t0) * 100 / hz / segundos )) $(( (n1 - n0) / segundos ))"
  kill "$vp" "$alvo" "$ap" "$sp" "$op" "$xp" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}

for programa in "$@"; do
  read -r c _ < <(medir "$programa" não)
  if [[ $programa == *wine* ]]; then
    read -r _ p < <(medir "$programa" sim)
    echo "$(basename "$programa"): CPU ${c}% de um núcleo; ${p} pinturas/s (StretchDIBits no rastro do Wine)"
  else
    echo "$(basename "$programa"): CPU ${c}% de um núcleo"
  fi
done

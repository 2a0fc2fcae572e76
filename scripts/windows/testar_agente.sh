#!/usr/bin/env bash
# agente.exe under Wine as the viewer's panel uses it, against the Linux servidor on loopback:
# -h answers; "-instalar -silencioso" says nothing, copies the program into the local data folder,
# registers that copy under the user's Run key, starts it holding its lock and writes agente.json
# with an ID and a password; a second -instalar succeeds at once; the servidor sees the agent
# connect, and the Linux visualizador's headless session saves a PNG of its synthetic screen. The
# agent is stopped and its Run value removed at the end.
#   bash scripts/windows/testar_agente.sh PASTA LINUX   (the Windows build folder, whose Wine prefix
#                                                        is used; the Linux build folder)
set -euo pipefail
pasta=$(realpath "$1")
linux=$(realpath "$2")
wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
export WINEPREFIX=${WINEPREFIX:-$pasta/wine} WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
agente=$pasta/ferramentas/agente.exe
falha() { echo "FALHA: $*" >&2; exit 1; }
limpar_linha() { tr -d '\r'; }

tmp=$(mktemp -d)
servidor_pid=
pid_agente=
encerrar() {
  [[ -n $pid_agente ]] && "$wine" taskkill /f /pid "$pid_agente" >/dev/null 2>&1 || true
  "$wine" reg delete "$run" /v TavelQuimoraAgente /f >/dev/null 2>&1 || true
  [[ -n $servidor_pid ]] && kill "$servidor_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap encerrar EXIT

"$wine" "$agente" -h 2>&1 | limpar_linha | grep -q '^Usage of agente' || falha "agente.exe -h"

porta=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$linux/ferramentas/servidor" -host 127.0.0.1 -porta "$porta" -dados "$tmp/servidor" >"$tmp/servidor.log" 2>&1 &
servidor_pid=$!
for _ in $(seq 100); do grep -q 'ouvindo em' "$tmp/servidor.log" && break; sleep 0.1; done
grep -q 'ouvindo em' "$tmp/servidor.log" || falha "servidor não ficou pronto: $(cat "$tmp/servidor.log")"

# The launcher gives the program these folders as APPDATA and LOCALAPPDATA.
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/dados
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
config=$XDG_CONFIG_HOME/TavelQuimora
instalado=$XDG_DATA_HOME/TavelQuimora/agente.exe
# -instalar's output goes to a file, not a pipe: Wine hands the detached agent this process's
# standard error for its own messages, and a reader of a pipe would wait for the agent to end.
instalar() { "$wine" "$pasta/testes/lancador.exe" "$agente" -instalar -silencioso -servidor "127.0.0.1:$porta" >"$1" 2>&1; }
inicio=$(date +%s%N)
instalar "$tmp/instalar1.txt" || falha "-instalar: status $?: $(cat "$tmp/instalar1.txt" "$config/agente.log" 2>/dev/null)"
echo "agente: -instalar em $((($(date +%s%N) - inicio) / 1000000)) ms"
[[ ! -s $tmp/instalar1.txt ]] || falha "-silencioso escreveu: $(cat "$tmp/instalar1.txt")"
cmp -s "$agente" "$instalado" || falha "sem a cópia em $instalado"
valor=$("$wine" reg query "$run" /v TavelQuimoraAgente | limpar_linha) || falha "sem o valor TavelQuimoraAgente"
esperado="\"$("$wine" winepath -w "$instalado" | limpar_linha)\" -servidor 127.0.0.1:$porta"
grep -qF "REG_SZ    $esperado" <<<"$valor" || falha "valor do Run: $valor (esperado $esperado)"
pid_agente=$(head -1 "$config/agente.trava" | limpar_linha)
[[ $pid_agente =~ ^[0-9]+$ ]] || falha "agente.trava sem pid: $(cat "$config/agente.trava")"
read -r id senha < <(python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); print(j["id"], j["senha"])' \
  "$config/agente.json") || falha "agente.json: $(cat "$config/agente.json")"
[[ $id =~ ^[1-9][0-9]{8}$ && -n $senha ]] || falha "agente.json: id $id, senha ${#senha} caracteres"

# Already running: success at once, and still nothing said.
inicio=$(date +%s%N)
instalar "$tmp/instalar2.txt" || falha "segundo -instalar: status $?: $(cat "$tmp/instalar2.txt")"
ms=$((($(date +%s%N) - inicio) / 1000000))
[[ ! -s $tmp/instalar2.txt ]] || falha "segundo -instalar escreveu: $(cat "$tmp/instalar2.txt")"
[[ $(head -1 "$config/agente.trava" | limpar_linha) == "$pid_agente" ]] || falha "outro agente começou"
echo "agente: segundo -instalar em $ms ms"

for _ in $(seq 200); do grep -q "agente $id conectado" "$tmp/servidor.log" && break; sleep 0.1; done
grep -q "agente $id conectado" "$tmp/servidor.log" || falha "o servidor não viu o agente: $(cat "$tmp/servidor.log")"

mkdir -p "$tmp/usuario"
HOME=$tmp/usuario XDG_CONFIG_HOME=$tmp/usuario XDG_DATA_HOME=$tmp/usuario TAVELQUIMORA_SENHA=$senha \
  timeout 90 "$linux/src/visualizador" -servidor "127.0.0.1:$porta" -id "$id" -teste "$tmp/quadro.png" \
  >"$tmp/visualizador.log" 2>&1 || falha "sessão com o agente: $(cat "$tmp/visualizador.log")"
tamanho=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$tmp/quadro.png") ||
  falha "sem PNG do agente"
[[ $tamanho == 1280x720 ]] || falha "quadro de $tamanho"
echo "agente: sessão com o visualizador do Linux, quadro $tamanho"
